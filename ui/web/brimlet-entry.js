import { startFrontEnd } from './platform/platform.js';
import createBrimletModule from '@wasm/brimlet.mjs';
import wasmUrl from '@wasm/brimlet.wasm?url';

startFrontEnd(createBrimletModule, wasmUrl);
