// Times each js-framework-benchmark operation from the click until the frame
// after the DOM work has been painted, for both implementations in the same
// browser, and prints their ratio (ours / vanilla; lower is better).
import { brotliCompressSync } from 'node:zlib';
import { readFileSync } from 'node:fs';
import { launchBrowser, serveFolder } from '../../tests/e2e/support/browser.mjs';

const iterations = Number(process.argv[2] ?? 12);
const warmups = 3;

// Each operation: the setup clicks, then the measured click.
const operations = [
  { name: 'create 1,000 rows', setup: [], click: '#run' },
  { name: 'replace all rows', setup: ['#run'], click: '#run' },
  { name: 'update every 10th row', setup: ['#run'], click: '#update' },
  { name: 'select row', setup: ['#run'], click: 'tbody tr:nth-child(2) a.lbl' },
  { name: 'swap two rows', setup: ['#run'], click: '#swaprows' },
  { name: 'remove one row', setup: ['#run'], click: 'tbody tr:nth-child(4) a.remove' },
  { name: 'create 10,000 rows', setup: [], click: '#runlots' },
  { name: 'append 1,000 rows', setup: ['#run'], click: '#add' },
  { name: 'clear 1,000 rows', setup: ['#run'], click: '#clear' },
];

async function timeOperation(page, operation) {
  return page.evaluate(async ({ setup, click }) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    document.querySelector('#clear').click();
    await frame();
    for (const selector of setup) {
      document.querySelector(selector).click();
      await frame();
    }
    await frame();
    const target = document.querySelector(click);
    const start = performance.now();
    target.click();
    await frame();
    return performance.now() - start;
  }, operation);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const server = await serveFolder(process.cwd());
const browser = await launchBrowser();
const results = [];
try {
  const pages = {};
  for (const impl of ['wasm', 'vanilla']) {
    pages[impl] = await browser.newPage();
    await pages[impl].goto(`${server.url}/bench/runtime/index.html?impl=${impl}`);
    await pages[impl].waitForFunction(() => window.benchReady && document.querySelector('#run'));
  }
  for (const operation of operations) {
    const times = { wasm: [], vanilla: [] };
    for (let i = 0; i < warmups + iterations; i++) {
      // Alternate so that both see the same machine load.
      for (const impl of ['wasm', 'vanilla']) {
        const time = await timeOperation(pages[impl], operation);
        if (i >= warmups) times[impl].push(time);
      }
    }
    const ours = median(times.wasm);
    const vanilla = median(times.vanilla);
    results.push({ name: operation.name, ours, vanilla, ratio: ours / vanilla });
  }
} finally {
  await browser.close();
  await server.close();
}

console.log('operation                 runtime ms  vanilla ms  ratio');
for (const r of results) {
  console.log(`${r.name.padEnd(24)} ${r.ours.toFixed(2).padStart(10)}  ${r.vanilla.toFixed(2).padStart(10)}  ${r.ratio.toFixed(3)}`);
}
const geometricMean = Math.exp(results.reduce((sum, r) => sum + Math.log(r.ratio), 0) / results.length);
console.log(`geometric mean of ratios: ${geometricMean.toFixed(3)} (goal: at most 1.15)`);

const files = ['build/web/out/runtime-bench.wasm', 'build/web/out/runtime-bench.mjs', 'ui/web/platform/platform.js', 'ui/web/platform/dom.js'];
const compressed = files.reduce((sum, file) => sum + brotliCompressSync(readFileSync(file)).length, 0);
console.log(`runtime wasm+js, Brotli-compressed: ${(compressed / 1024).toFixed(1)} KiB`);
