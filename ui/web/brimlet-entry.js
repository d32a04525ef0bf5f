import { startFrontEnd } from './platform/platform.js';
import { createAccountService } from './platform/account-service.js';
import createBrimletModule from '@wasm/brimlet.mjs';
import wasmUrl from '@wasm/brimlet.wasm?url';

const accountService = createAccountService();

// The account service reaches the module beside the platform layer, before
// start() runs.
const createModule = (options) =>
  createBrimletModule({ ...options, brimletAccountService: accountService }).then((module) => {
    accountService.attach(module);
    return module;
  });

startFrontEnd(createModule, wasmUrl);
