// Client-side handling of a burst of gateway events (parse, sequence check,
// dispatch) by the WebAssembly client, against a JavaScript baseline doing
// the same work in the same page. Prints events per second for both and
// their ratio (ours / JavaScript; higher is better).
import { launchBrowser, serveFolder } from '../../tests/e2e/support/browser.mjs';

const burst = Number(process.argv[2] ?? 10000);
const rounds = Number(process.argv[3] ?? 9);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const server = await serveFolder(process.cwd());
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.goto(`${server.url}/bench/gateway/index.html?socket=scripted`);
  await page.waitForFunction(() => window.harnessReady);
  await page.evaluate(() => window.harness.connect('ws://scripted.invalid', ''));
  await page.waitForFunction(() => window.harness.scriptedReady() && window.harness.status().connected);

  const results = await page.evaluate(({ burst, rounds }) => {
    const makeFrames = (round) => Array.from({ length: burst }, (_, i) => JSON.stringify({
      type: 'event', event: i % 3 ? 'agent' : 'chat', seq: round * burst + i + 1,
      payload: { runId: 'run-1', sessionKey: 'agent:main:main', stream: 'tool', ts: 1767225600000 + i,
        data: { toolCallId: `call-${i}`, name: 'read', phase: 'update', partialResult: 'x'.repeat(40) } },
    }));

    // The JavaScript baseline: the same steps the client takes per message.
    const baseline = { lastSeq: null, events: 0, gaps: 0 };
    const onEvent = (event) => { baseline.events += 1; baseline.last = event.seq ?? baseline.last; };
    const handle = (text) => {
      let frame;
      try { frame = JSON.parse(text); } catch { return; }
      if (!frame || frame.type !== 'event') return;
      if (frame.event === 'connect.challenge') return;
      const seq = typeof frame.seq === 'number' ? frame.seq : null;
      if (seq !== null) {
        if (baseline.lastSeq !== null && seq > baseline.lastSeq + 1) baseline.gaps += 1;
        baseline.lastSeq = seq;
      }
      try { onEvent(frame); } catch (error) { console.error('[gateway] event handler error:', error); }
    };

    const wasm = [];
    const js = [];
    for (let round = 0; round < rounds; round += 1) {
      const frames = makeFrames(round);
      const before = window.harness.status().events;
      let start = performance.now();
      window.harness.deliver(frames);
      wasm.push(burst / ((performance.now() - start) / 1000));
      if (window.harness.status().events - before !== burst) throw new Error('the client dropped events');

      start = performance.now();
      for (const frame of frames) handle(frame);
      js.push(burst / ((performance.now() - start) / 1000));
    }
    return { wasm, js };
  }, { burst, rounds });

  const wasmRate = median(results.wasm);
  const jsRate = median(results.js);
  console.log(`gateway event burst: ${burst} events, median of ${rounds} rounds`);
  console.log(`  WebAssembly client: ${Math.round(wasmRate).toLocaleString('en-US')} events/s`);
  console.log(`  JavaScript baseline: ${Math.round(jsRate).toLocaleString('en-US')} events/s`);
  console.log(`  ratio (WebAssembly / JavaScript): ${(wasmRate / jsRate).toFixed(2)}`);
} finally {
  await browser.close();
  await server.close();
}
