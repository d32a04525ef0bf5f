// The product against a fake account service: a stored session, sign-out,
// the browser and desktop sign-in round trips, and "brimlet:" links handed
// over by a stand-in for the desktop shell's script bridge.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { launchBrowser, serveFolder, watchErrors } from './support/browser.mjs';
import { startFakeAccountService, storeSession, useAccountService } from './support/fake-account-service.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const shots = `${root}build/screenshots`;
let server;
let browser;
let service;

before(async () => {
  await mkdir(shots, { recursive: true });
  server = await serveFolder(`${root}dist`);
  browser = await launchBrowser();
  service = await startFakeAccountService();
});
after(async () => {
  await browser?.close();
  await server?.close();
  await service?.close();
});

// A page of a fresh profile, pointed at the fake service; with `bridge`
// it also gets a stand-in for the desktop shell's script bridge.
async function openProduct({ session, bridge = false, clock = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 750 }, locale: 'en-US' });
  await useAccountService(context, service);
  if (session) await storeSession(context, service, session);
  if (bridge) {
    await context.addInitScript(() => {
      window.__testBridge = { listeners: {}, opened: [] };
      window.__BRIMLET__ = {
        event: { listen: async (name, handler) => { window.__testBridge.listeners[name] = handler; return () => {}; } },
        opener: { openUrl: async (url) => { window.__testBridge.opened.push(url); } },
      };
    });
  }
  const page = await context.newPage();
  const errors = watchErrors(page);
  if (clock) await page.clock.install();
  await page.goto(`${server.url}/brimlet.html`);
  return { page, errors, context };
}

async function emitDeepLink(page, payload) {
  await page.waitForFunction(() => typeof window.__testBridge.listeners['deep-link://new-url'] === 'function');
  await page.evaluate((value) => {
    window.__testBridge.listeners['deep-link://new-url']({ event: 'deep-link://new-url', id: 1, payload: value });
  }, payload);
}

function completedUser() {
  const id = service.addUser({ fullName: 'Jamie Lee' });
  service.profiles.set(id, { id, email: 'creator@example.test', name: 'Jamie', onboarding_completed: true,
    target_accounts: ['jamie.makes'] });
  return id;
}

// A session the service no longer honours: expired, its refresh revoked.
function deadSession() {
  const id = service.addUser();
  const session = service.issueSession(id, { expiresIn: -60 });
  service.revokeSessions(id);
  return { id, session };
}

const signInHeading = (page) => page.getByRole('heading', { name: 'Sign up to brimlet' });

test('a stored session with a completed profile opens the chat', async () => {
  const id = completedUser();
  const { page, errors, context } = await openProduct({ session: service.issueSession(id) });
  await page.locator('brimlet-chat').waitFor();
  await page.locator('.chat-user', { hasText: 'Jamie' }).waitFor();
  await page.screenshot({ path: `${shots}/brimlet-chat-signed-in.png` });
  assert.deepEqual(errors, []);
  await context.close();
});

test('a sign-out by the service shows the sign-in screen', async () => {
  const id = completedUser();
  const { page, context } = await openProduct({ session: service.issueSession(id, { expiresIn: 600 }), clock: true });
  await page.locator('brimlet-chat').waitFor();
  service.revokeSessions(id);
  // Past the token's expiry the client's refresh is refused, which ends the session.
  await page.clock.fastForward('11:00');
  await page.clock.runFor(31_000);
  await signInHeading(page).waitFor();
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), service.storageKey), null);
  await context.close();
});

test('signing in from the browser comes back to this document and goes on to onboarding', async () => {
  const { id, session } = deadSession();
  const { page, errors, context } = await openProduct({ session });
  await signInHeading(page).waitFor();
  await page.screenshot({ path: `${shots}/brimlet-login.png` });

  const user = service.addUser({ fullName: 'Sam Park' });
  service.signInNextAs(user);
  await page.getByRole('button', { name: 'Continue with Google' }).click();
  await page.getByRole('heading', { name: 'Welcome to brimlet' }).waitFor();
  const authorize = service.authorizeRequests.at(-1);
  assert.equal(authorize.provider, 'google');
  assert.equal(authorize.redirect_to, `${server.url}/brimlet.html`);
  assert.equal(authorize.access_type, 'offline');
  assert.equal(authorize.prompt, 'consent');
  assert.equal(new URL(page.url()).hash, '');

  await page.getByRole('button', { name: 'Get Started' }).click();
  await page.getByPlaceholder('username').fill('sam.films');
  const written = page.waitForResponse((response) =>
    response.url().includes('/rest/v1/user_profiles') && response.request().method() === 'POST');
  await page.getByRole('button', { name: 'Continue' }).click();
  await page.locator('brimlet-chat').waitFor();
  await page.waitForFunction(() => document.querySelector('.chat-user')?.textContent.includes('Sam Park'));
  assert.equal((await written).status(), 201);
  const row = service.profiles.get(user);
  assert.equal(row.onboarding_completed, true);
  assert.deepEqual(row.target_accounts, ['sam.films']);
  assert.match(row.updated_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.notEqual(id, user);
  // The stored session's refused refresh (400) and the missing profile row (406).
  assert.deepEqual(errors.filter((text) => !text.includes('getUserProfile error:') && !text.includes('status of 406') && !text.includes('status of 400')), []);
  await context.close();
});

test('inside the desktop shell sign-in goes through the system browser and comes back as a link', async () => {
  const { session } = deadSession();
  const { page, context } = await openProduct({ session, bridge: true });
  await signInHeading(page).waitFor();
  const user = completedUser();
  service.signInNextAs(user);
  await page.getByRole('button', { name: 'Continue with Google' }).click();
  await page.waitForFunction(() => window.__testBridge.opened.length === 1);
  const opened = await page.evaluate(() => window.__testBridge.opened[0]);
  assert.equal(new URL(opened).searchParams.get('redirect_to'), 'brimlet://auth');
  assert.equal(new URL(page.url()).pathname, '/brimlet.html');
  await page.getByRole('button', { name: 'Signing in...' }).waitFor();

  // What the system browser does: follow the authorisation to the app's link.
  const answer = await fetch(opened, { redirect: 'manual' });
  const link = answer.headers.get('location');
  assert.match(link, /^brimlet:\/\/auth#access_token=/);
  await emitDeepLink(page, [link]);
  await page.locator('brimlet-chat').waitFor();
  await context.close();
});

test('a link with both tokens opens the chat; a link with one changes nothing', async () => {
  const { page, context } = await openProduct({ bridge: true });
  await page.getByRole('heading', { name: 'Welcome to brimlet' }).waitFor();
  const user = service.addUser();
  const session = service.issueSession(user);

  await emitDeepLink(page, [`brimlet://auth?access_token=${session.access_token}`]);
  await emitDeepLink(page, 'brimlet://auth?refresh_token=nothing-else');
  await emitDeepLink(page, { url: 'not a url' });
  await emitDeepLink(page, 42);
  await page.getByRole('button', { name: 'Get Started' }).click();
  await page.getByPlaceholder('username').waitFor();
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), service.storageKey), null);

  await emitDeepLink(page, [`brimlet://auth?access_token=${session.access_token}&refresh_token=${session.refresh_token}`]);
  await page.locator('brimlet-chat').waitFor();
  assert.notEqual(await page.evaluate((key) => localStorage.getItem(key), service.storageKey), null);
  await context.close();
});
