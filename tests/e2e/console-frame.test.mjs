// The console against the development gateway: connect, the overview's
// facts, navigation by clicks and history, theme, locale on demand,
// responsive layout and an accessibility check.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { readFile } from 'node:fs/promises';
import { launchBrowser, watchErrors } from './support/browser.mjs';

const GATEWAY = new URL('../../build/native/tools/dev-gateway/quorvane-dev-gateway', import.meta.url).pathname;
const require = createRequire(import.meta.url);
let gateway;
let origin;
let browser;

before(async () => {
  gateway = spawn(GATEWAY, ['--port', '0', '--auth', 'none', '--auto-approve-loopback'], { stdio: ['ignore', 'pipe', 'pipe'] });
  origin = await new Promise((resolve, reject) => {
    let output = '';
    const seen = (chunk) => {
      output += chunk;
      const match = /http:\/\/127\.0\.0\.1:(\d+)/.exec(output);
      if (match) resolve(`http://127.0.0.1:${match[1]}`);
    };
    gateway.stdout.on('data', seen);
    gateway.stderr.on('data', seen);
    gateway.on('exit', (code) => reject(new Error(`gateway exited ${code}: ${output}`)));
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  gateway?.kill();
});

async function openConsole(path = '/overview', viewport = { width: 1280, height: 800 }) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const errors = watchErrors(page);
  await page.goto(origin + path);
  await page.locator('.stat-value.ok').waitFor();
  return { context, page, errors };
}

test('connects and fills the overview', async () => {
  const { context, page, errors } = await openConsole();
  await page.locator('.stat-card', { hasText: 'Sessions' }).locator('.stat-value').filter({ hasNotText: 'n/a' }).waitFor();
  assert.equal(await page.locator('.stat-value.ok').textContent(), 'OK');
  assert.match(await page.locator('.pill', { hasText: 'Version' }).textContent(), /\d/);
  assert.notEqual(await page.locator('.stat-card', { hasText: 'Instances' }).locator('.stat-value').textContent(), '0');
  assert.deepEqual(errors, []);
  await context.close();
});

test('tabs follow clicks and history; ctrl-click leaves the page alone', async () => {
  const { context, page } = await openConsole();
  await page.locator('.nav-item', { hasText: 'Instances' }).click();
  await page.locator('.page-title', { hasText: 'Instances' }).waitFor();
  assert.equal(new URL(page.url()).pathname, '/instances');
  await page.getByText('Connected Instances').waitFor();
  await page.locator('.nav-item', { hasText: 'Logs' }).click();
  await page.locator('.page-title', { hasText: 'Logs' }).waitFor();
  await page.goBack();
  await page.locator('.page-title', { hasText: 'Instances' }).waitFor();
  await page.goForward();
  await page.locator('.page-title', { hasText: 'Logs' }).waitFor();

  const popup = context.waitForEvent('page', { timeout: 10000 });
  await page.locator('.nav-item', { hasText: 'Overview' }).click({ modifiers: ['Control'] });
  await popup.catch(() => {});
  assert.equal(await page.locator('.page-title').textContent(), 'Logs');
  await context.close();
});

test('a collapsed group keeps its active tab visible', async () => {
  const { context, page } = await openConsole();
  await page.locator('.nav-label', { hasText: 'Control' }).click();
  assert.equal(await page.locator('.nav-label', { hasText: 'Control' }).getAttribute('aria-expanded'), 'false');
  assert.ok(await page.locator('.nav-item', { hasText: 'Channels' }).isVisible());
  await page.locator('.nav-item', { hasText: 'Chat' }).first().click();
  await page.locator('.nav-item', { hasText: 'Channels' }).waitFor({ state: 'hidden' });
  await context.close();
});

test('theme and locale switch; Chinese loads on demand', async () => {
  const { context, page } = await openConsole();
  await page.getByRole('button', { name: 'Dark theme' }).click();
  await page.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
  await page.screenshot({ path: 'build/console-overview-dark-1280.png' });
  await page.getByRole('button', { name: 'Light theme' }).click();
  await page.waitForFunction(() => document.documentElement.dataset.theme === 'light');
  await page.screenshot({ path: 'build/console-overview-light-1280.png' });

  const tableRequest = page.waitForRequest((request) => /zh-CN-.*\.json$/.test(request.url()));
  await page.locator('select').selectOption('zh-CN');
  await tableRequest;
  await page.locator('.page-title', { hasText: '概览' }).waitFor();
  assert.equal(await page.evaluate(() => localStorage.getItem('quorvane.i18n.locale')), 'zh-CN');
  await page.locator('select').selectOption('en');
  await page.locator('.page-title', { hasText: 'Overview' }).waitFor();
  await context.close();
});

test('the layout narrows at 1000 and 500 px', async () => {
  for (const [width, theme] of [[1000, 'dark'], [500, 'light']]) {
    const { context, page } = await openConsole('/overview', { width, height: 800 });
    await page.evaluate((mode) => localStorage.setItem('quorvane.control.settings.v1', JSON.stringify({ theme: mode })), theme);
    await page.reload();
    await page.locator('.stat-value.ok').waitFor();
    assert.equal(await page.locator('.nav-label', { hasText: 'Control' }).isVisible(), false);
    const nav = await page.locator('.nav').boundingBox();
    assert.ok(nav.width >= width - 1, `navigation spans the width at ${width}px`);
    assert.equal(await page.locator('.content-header').isVisible(), width > 600);
    await page.screenshot({ path: `build/console-overview-${theme}-${width}.png` });
    await context.close();
  }
});

test('the overview has no serious accessibility violations', async () => {
  const { context, page } = await openConsole();
  await page.addScriptTag({ content: await readFile(require.resolve('axe-core/axe.min.js'), 'utf8') });
  const results = await page.evaluate(() => globalThis.axe.run(document));
  const blocking = results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
  assert.deepEqual(blocking.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`), []);
  await context.close();
});
