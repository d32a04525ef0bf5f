// The runtime in a real browser: both documents mount their C++ roots, typing
// survives re-renders, and clicks travel into C++ and back to the DOM.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, serveFolder, watchErrors } from './support/browser.mjs';

let browser;
let repository;
let bundle;

before(async () => {
  browser = await launchBrowser();
  repository = await serveFolder(process.cwd());
  bundle = await serveFolder(`${process.cwd()}/dist`);
});

after(async () => {
  await browser?.close();
  await repository?.close();
  await bundle?.close();
});

async function openBenchPage() {
  const page = await browser.newPage();
  const errors = watchErrors(page);
  await page.goto(`${repository.url}/bench/runtime/index.html?impl=wasm`);
  await page.waitForSelector('#run');
  return { page, errors };
}

test('both documents mount their C++ roots', async () => {
  const page = await browser.newPage();
  const errors = watchErrors(page);
  // The loading screen may give way at once, so remember whether it showed.
  await page.addInitScript(() => {
    new MutationObserver(() => {
      const word = document.querySelector('brimlet-app .loading-word');
      if (word) window.sawLoadingWord = word.textContent;
    }).observe(document, { childList: true, subtree: true });
  });
  await page.goto(`${bundle.url}/brimlet.html`);
  assert.equal(await page.title(), 'brimlet - AI-powered Instagram Insights');
  await page.waitForFunction(() => window.sawLoadingWord === 'brimlet');
  assert.deepEqual(errors, []);
  // A plain folder has no gateway behind it: only the mount matters here.
  await page.goto(`${bundle.url}/index.html`);
  assert.equal(await page.title(), 'Quorvane Control');
  await page.waitForSelector('quorvane-app > *');
  await page.close();
});

test('typing keeps the caret while every keystroke re-renders', async () => {
  const { page, errors } = await openBenchPage();
  const field = page.locator('#draft');
  await field.click();
  await page.keyboard.type('hello');
  await page.waitForFunction(() => document.querySelector('#echo').textContent === 'hello');
  for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowLeft');
  await page.keyboard.type('XY');
  await page.waitForFunction(() => document.querySelector('#echo').textContent === 'heXYllo');
  assert.equal(await field.inputValue(), 'heXYllo');
  assert.equal(await field.evaluate((input) => input.selectionStart), 4);
  assert.equal(await page.locator('#keystrokes').textContent(), '7');
  assert.deepEqual(errors, []);
  await page.close();
});

test('clicks reach C++ handlers and their renders reach the DOM', async () => {
  const { page, errors } = await openBenchPage();
  await page.click('#run');
  await page.waitForFunction(() => document.querySelectorAll('#tbody tr').length === 1000);
  const secondId = await page.locator('#tbody tr:nth-child(2) td').first().textContent();
  await page.click('#tbody tr:nth-child(2) a.lbl');
  await page.waitForSelector('#tbody tr.danger');
  assert.equal(await page.locator('#tbody tr.danger td').first().textContent(), secondId);
  await page.click('#tbody tr:nth-child(2) a.remove');
  await page.waitForFunction(() => document.querySelectorAll('#tbody tr').length === 999);
  assert.equal(await page.locator('#tbody tr.danger').count(), 0);
  await page.click('#swaprows');
  await page.click('#clear');
  await page.waitForFunction(() => document.querySelectorAll('#tbody tr').length === 0);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a malformed batch is logged and the next render still works', async () => {
  const { page, errors } = await openBenchPage();
  // Break the next batch on its way into the DOM, once.
  await page.evaluate(() => {
    const bridge = document.querySelector('bench-app');
    const original = Element.prototype.appendChild;
    let broken = false;
    Element.prototype.appendChild = function (child) {
      if (!broken && this.id === 'tbody') { broken = true; throw new Error('injected failure'); }
      return original.call(this, child);
    };
    return !!bridge;
  });
  await page.click('#run');
  await page.waitForFunction(() => document.querySelectorAll('#tbody tr').length === 1000);
  assert.ok(errors.some((text) => text.includes('[runtime] patch failed')));
  await page.click('#tbody tr:nth-child(1) a.lbl');
  await page.waitForSelector('#tbody tr.danger');
  await page.close();
});
