// The console's cost of getting to its first frame, against the floor: a
// static page holding the very DOM of that frame with the same stylesheet.
// Prints time to first frame and Brotli bytes for both and their ratios
// (console / floor; lower is better). Informative only: nothing is asserted.
//
//   node bench/console/measure.mjs [runs] [bundle-dir]
import { brotliCompressSync, constants } from 'node:zlib';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { launchBrowser, serveFolder } from '../../tests/e2e/support/browser.mjs';

const runs = Number(process.argv[2] ?? 15);
const bundle = resolve(process.argv[3] ?? 'dist');
const warmups = 1;
if (!Number.isInteger(runs) || runs < 1) {
  console.error(`bench/console: runs must be a positive integer, not ${process.argv[2]}`);
  process.exit(2);
}

// Runs before any script of the page, so both pages carry exactly the same
// probe. The frame counts once `quorvane-app` has children and the browser
// has rendered them: requestAnimationFrame runs before that frame's style,
// layout and paint, and the task after it runs once they are done.
const PROBE = `(() => {
  const rendered = () => document.querySelector('quorvane-app')?.firstElementChild;
  const frame = () => requestAnimationFrame(() => {
    const html = window.__benchCapture ? document.documentElement.outerHTML : null;
    setTimeout(() => window.__benchReport(performance.now(), html), 0);
  });
  const observer = new MutationObserver(() => {
    if (!rendered()) return;
    observer.disconnect();
    frame();
  });
  observer.observe(document, { childList: true, subtree: true });
})();`;

// One navigation in a context of its own: empty HTTP and code caches, so
// every run downloads and compiles every byte again.
async function load(browser, url, { capture = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    let done;
    const finished = new Promise((resolve) => { done = resolve; });
    // The timestamp is taken in the page, so the time the report takes to
    // reach us does not count.
    await context.exposeFunction('__benchReport', (at, html) => done({ frame: at, html }));
    if (capture) await context.addInitScript('window.__benchCapture = true;');
    await context.addInitScript(PROBE);
    const page = await context.newPage();
    await page.goto(url, { waitUntil: 'commit', timeout: 60_000 });
    let timer;
    return await Promise.race([finished, new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`no first frame at ${url} within 60 s`)), 60_000);
    })]).finally(() => clearTimeout(timer));
  } finally {
    await context.close();
  }
}

// The page the browser would have got had the server sent the first frame:
// no scripts, no module preloads, the stylesheet link left as it is.
function floorPage(html) {
  return '<!doctype html>\n' + html
    .replace(/<script\b[^>]*>[\s\S]*?<\/script>/gi, '')
    .replace(/<link\b[^>]*rel="modulepreload"[^>]*>/gi, '');
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const brotli = (file) => brotliCompressSync(readFileSync(file), {
  params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: readFileSync(file).length },
}).length;

// A snapshot, because a rebuild of the bundle empties its folder and would
// pull files away in the middle of the runs.
const work = mkdtempSync(join(tmpdir(), 'bench-console-'));
const consoleDir = join(work, 'console');
const floorDir = join(work, 'floor');
process.on('exit', () => rmSync(work, { recursive: true, force: true }));
cpSync(bundle, consoleDir, { recursive: true });
cpSync(bundle, floorDir, { recursive: true });

const indexHtml = readFileSync(join(consoleDir, 'index.html'), 'utf8');
const linked = [...indexHtml.matchAll(/(?:src|href)="\.?\/?(assets\/[^"]+\.(?:js|css))"/g)].map((m) => m[1]);
const wasm = readdirSync(join(consoleDir, 'assets')).filter((f) => /^console-.*\.wasm$/.test(f)).map((f) => `assets/${f}`);
const css = linked.filter((f) => f.endsWith('.css'));
if (wasm.length !== 1 || css.length === 0 || !linked.some((f) => f.endsWith('.js'))) {
  console.error(`bench/console: ${bundle} does not look like the console bundle (wasm ${wasm.length}, css ${css.length})`);
  process.exit(1);
}

const consoleServer = await serveFolder(consoleDir);
const floorServer = await serveFolder(floorDir);
const browser = await launchBrowser();
const times = { console: [], floor: [] };
try {
  const first = await load(browser, `${consoleServer.url}/`, { capture: true });
  writeFileSync(join(floorDir, 'index.html'), floorPage(first.html));

  const urls = { console: `${consoleServer.url}/`, floor: `${floorServer.url}/` };
  for (let i = 0; i < warmups + runs; i++) {
    // Alternating keeps both under the same load of a busy machine.
    for (const page of ['console', 'floor']) {
      const result = await load(browser, urls[page]);
      if (i < warmups) continue;
      times[page].push(result.frame);
    }
  }
} finally {
  await browser.close();
  await consoleServer.close();
  await floorServer.close();
}

const consoleFiles = [...wasm, ...linked.filter((f) => f.endsWith('.js')), ...css];
const floorFiles = ['index.html', ...css];
const bytes = (dir, files) => files.reduce((sum, file) => sum + brotli(join(dir, file)), 0);
const sizes = { console: bytes(consoleDir, consoleFiles), floor: bytes(floorDir, floorFiles) };
const floorHtmlRaw = readFileSync(join(floorDir, 'index.html')).length;

const row = (label, ours, floor, unit, digits) =>
  `${label.padEnd(30)} ${ours.toFixed(digits).padStart(10)}  ${floor.toFixed(digits).padStart(10)}  ${(ours / floor).toFixed(2).padStart(7)}  ${unit}`;
const frame = { console: median(times.console), floor: median(times.floor) };
console.log(`bundle: ${bundle} (${consoleFiles.map((f) => basename(f)).join(', ')})`);
console.log(`floor: the console's first-frame DOM, ${floorHtmlRaw} bytes of HTML, plus ${css.map((f) => basename(f)).join(', ')}`);
console.log(`median of ${runs} cold loads each, fresh browser context per load, 1280x800`);
console.log('');
console.log(`${''.padEnd(30)} ${'console'.padStart(10)}  ${'floor'.padStart(10)}  ${'ratio'.padStart(7)}`);
console.log(row('first rendered frame', frame.console, frame.floor, 'ms', 1));
const spread = (values) => `${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)}`;
console.log(`${'  (fastest–slowest)'.padEnd(30)} ${spread(times.console).padStart(10)}  ${spread(times.floor).padStart(10)}           ms`);
console.log(row('Brotli (q11) bytes', sizes.console / 1024, sizes.floor / 1024, 'KiB', 1));
console.log('');
console.log(`time ratio (console / floor): ${(frame.console / frame.floor).toFixed(2)}`);
console.log(`size ratio (console / floor): ${(sizes.console / sizes.floor).toFixed(2)}`);
