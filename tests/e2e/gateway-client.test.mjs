// The real gateway client, compiled to WebAssembly, against the development
// gateway: pairing, device tokens across a gateway restart, refusals, and
// the RFC 8032 vectors through the page's WebCrypto signing path.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { createHash, createPublicKey, verify } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, serveFolder, watchErrors } from './support/browser.mjs';

const GATEWAY = 'build/native/tools/dev-gateway/quorvane-dev-gateway';
const HARNESS = 'build/web/out/gateway-harness.mjs';
const haveHarness = existsSync(HARNESS);
const haveGateway = existsSync(GATEWAY);

let server;
let browser;
let stateDir;

before(async () => {
  if (!haveHarness) return;
  server = await serveFolder(process.cwd());
  browser = await launchBrowser();
  stateDir = mkdtempSync(join(tmpdir(), 'gateway-e2e-'));
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (stateDir) rmSync(stateDir, { recursive: true, force: true });
});

async function freePort() {
  const probe = createServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

// Starts the development gateway and resolves once it listens.
async function startGateway(port, args) {
  const child = spawn(GATEWAY, ['--port', String(port), ...args], { stdio: ['ignore', 'ignore', 'pipe'] });
  let output = '';
  await new Promise((resolve, reject) => {
    child.stderr.on('data', (chunk) => {
      output += chunk;
      if (output.includes('listening on')) resolve();
    });
    child.on('exit', (code) => reject(new Error(`gateway exited (${code}): ${output}`)));
  });
  child.logText = () => output;
  return child;
}

async function stopGateway(child) {
  if (child.exitCode !== null) return;
  const exited = new Promise((resolve) => child.on('exit', resolve));
  child.kill('SIGTERM');
  await exited;
}

async function openHarness(context) {
  const page = await context.newPage();
  const errors = watchErrors(page);
  await page.goto(`${server.url}/bench/gateway/index.html`);
  await page.waitForFunction(() => window.harnessReady);
  return { page, errors };
}

const status = (page) => page.evaluate(() => window.harness.status());

// The device id and operator token as the client itself reads them back.
async function credentials(page) {
  await page.evaluate(() => window.harness.requestCredentials());
  await page.waitForFunction(() => window.harness.credentials() !== null);
  return page.evaluate(() => window.harness.credentials());
}

// The token is stored after the hello, without the client waiting for it.
async function credentialsWithToken(page, token) {
  let stored;
  for (let attempt = 0; attempt < 100; attempt++) {
    stored = await credentials(page);
    if (stored.token === token) break;
  }
  return stored;
}

async function plantOperatorToken(page, token) {
  await page.evaluate((token) => window.harness.plantOperatorToken(token), token);
  await page.waitForFunction(() => window.harness.credentials() !== null);
}

test('signs the RFC 8032 vectors through WebCrypto', { skip: !haveHarness && 'harness not built' }, async () => {
  const context = await browser.newContext();
  try {
    const { page, errors } = await openHarness(context);
    const cases = [
      ['9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60', '',
        'e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b'],
      ['4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb', '72',
        '92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00'],
      ['c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7', 'af82',
        '6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a'],
    ];
    const toBase64Url = (hex) => Buffer.from(hex, 'hex').toString('base64url');
    for (const [index, [secret, message]] of cases.entries()) {
      await page.evaluate(({ index, key, message }) => window.harness.sign(index, key, message),
        { index, key: toBase64Url(secret), message });
    }
    for (const [index, [, , signature]] of cases.entries()) {
      await page.waitForFunction((id) => window.harness.signature(id) !== '', index);
      assert.equal(await page.evaluate((id) => window.harness.signature(id), index), toBase64Url(signature), `vector ${index + 1}`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a new device is paired, keeps its token across a restart and is refused a wrong one',
  { skip: (!haveHarness && 'harness not built') || (!haveGateway && 'development gateway not built') }, async () => {
    const port = await freePort();
    const url = `ws://127.0.0.1:${port}`;
    const state = join(stateDir, 'paired.json');
    let gateway = await startGateway(port, ['--state', state, '--auth', 'token', '--token', 'first-shared-token',
      '--auto-approve-loopback']);
    const context = await browser.newContext();
    try {
      const { page } = await openHarness(context);
      await page.evaluate((url) => window.harness.connect(url, 'first-shared-token'), url);
      await page.waitForFunction(() => window.harness.status().hellos === 1);

      const hello = (await status(page)).lastHello;
      const stored = await credentialsWithToken(page, hello.auth.deviceToken);
      assert.equal(stored.token, hello.auth.deviceToken);
      assert.deepEqual(stored.scopes, ['operator.admin', 'operator.approvals', 'operator.pairing']);

      // The restarted gateway no longer knows the first shared token: only
      // the stored device token can get the client back in.
      await stopGateway(gateway);
      gateway = await startGateway(port, ['--state', state, '--auth', 'token', '--token', 'second-shared-token']);
      await page.waitForFunction(() => window.harness.status().hellos === 2, null, { timeout: 20000 });
      assert.equal((await credentials(page)).token, hello.auth.deviceToken);

      // A wrong device token, and no shared token to fall back to.
      await page.evaluate(() => window.harness.stop());
      await plantOperatorToken(page, 'not-the-issued-token');
      await page.evaluate((url) => window.harness.connect(url, ''), url);
      await page.waitForFunction(() => window.harness.status().closes.some((close) => close.error));
      const refused = (await status(page)).closes.find((close) => close.error);
      assert.equal(refused.error.detailCode, 'AUTH_DEVICE_TOKEN_MISMATCH');
      assert.equal((await status(page)).hellos, 0);
      assert.equal((await credentials(page)).token, 'not-the-issued-token');
      assert.doesNotMatch(gateway.logText(), new RegExp(hello.auth.deviceToken));
      await page.evaluate(() => window.harness.stop());
    } finally {
      await context.close();
      await stopGateway(gateway);
    }
  });

test('an unknown device is asked to pair', { skip: (!haveHarness && 'harness not built') || (!haveGateway && 'development gateway not built') },
  async () => {
    const port = await freePort();
    const gateway = await startGateway(port, ['--auth', 'token', '--token', 'shared-token']);
    const context = await browser.newContext();
    try {
      const { page } = await openHarness(context);
      await page.evaluate((url) => window.harness.connect(url, 'shared-token'), `ws://127.0.0.1:${port}`);
      await page.waitForFunction(() => window.harness.status().closes.some((close) => close.error));
      const refused = (await status(page)).closes.find((close) => close.error);
      assert.equal(refused.error.detailCode, 'PAIRING_REQUIRED');
      assert.equal((await status(page)).hellos, 0);
      assert.equal((await credentials(page)).token, null);
      await page.evaluate(() => window.harness.stop());
    } finally {
      await context.close();
      await stopGateway(gateway);
    }
  });

test('plain records move into the browser key store, whose key cannot be exported, and a reload signs as the same device',
  { skip: !haveHarness && 'harness not built' }, async () => {
    // RFC 8032 test 1 as an earlier console stored it, with a wrong id to correct.
    const seed = Buffer.from('9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60', 'hex');
    const publicKey = Buffer.from('d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a', 'hex');
    const deviceId = createHash('sha256').update(publicKey).digest('hex');
    const context = await browser.newContext();
    try {
      const { page, errors } = await openHarness(context);
      await page.evaluate(({ seed, publicKey, deviceId }) => {
        localStorage.setItem('quorvane-device-identity-v1', JSON.stringify({ version: 1, deviceId: 'abc', publicKey, privateKey: seed, createdAtMs: 1 }));
        const operator = { token: 'plain-device-token', role: 'operator', scopes: [], updatedAtMs: 1 };
        localStorage.setItem('quorvane.device.auth.v1', JSON.stringify({ version: 1, deviceId, tokens: { operator } }));
      }, { seed: seed.toString('base64url'), publicKey: publicKey.toString('base64url'), deviceId });

      const moved = await credentials(page);
      assert.equal(moved.deviceId, deviceId);
      assert.equal(moved.publicKey, publicKey.toString('base64url'));
      assert.equal(moved.holdsPrivateKey, false);
      assert.equal(moved.token, 'plain-device-token');
      const verifier = createPublicKey({ key: { kty: 'OKP', crv: 'Ed25519', x: publicKey.toString('base64url') }, format: 'jwk' });
      assert.ok(verify(null, Buffer.from('probe'), verifier, Buffer.from(moved.signature, 'base64url')));
      assert.deepEqual(await page.evaluate(() => Object.keys(localStorage)), []);

      const held = await page.evaluate(async () => {
        const db = await new Promise((resolve, reject) => {
          const request = indexedDB.open('brimlet-credentials');
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error);
        });
        const record = await new Promise((resolve) => {
          const request = db.transaction('signing-keys').objectStore('signing-keys').get('quorvane-device-identity-v1');
          request.onsuccess = () => resolve(request.result);
        });
        const sealed = await new Promise((resolve) => {
          const request = db.transaction('sealed').objectStore('sealed').get('quorvane.device.auth.v1');
          request.onsuccess = () => resolve(request.result);
        });
        let exported = true;
        await crypto.subtle.exportKey('pkcs8', record.privateKey).catch(() => { exported = false; });
        return { extractable: record.privateKey.extractable, exported, sealedText: new TextDecoder().decode(sealed.data) };
      });
      assert.equal(held.extractable, false);
      assert.equal(held.exported, false);
      assert.doesNotMatch(held.sealedText, /plain-device-token/);

      await page.reload();
      await page.waitForFunction(() => window.harnessReady);
      const reloaded = await credentials(page);
      assert.equal(reloaded.deviceId, deviceId);
      assert.equal(reloaded.signature, moved.signature);
      assert.equal(reloaded.token, 'plain-device-token');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
