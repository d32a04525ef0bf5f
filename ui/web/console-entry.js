import './styles/console.css';
import { startFrontEnd } from './platform/platform.js';
import createConsoleModule from '@wasm/console.mjs';
import wasmUrl from '@wasm/console.wasm?url';

startFrontEnd(createConsoleModule, wasmUrl);
