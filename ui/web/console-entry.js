import './styles/console.css';
import { startFrontEnd } from './platform/platform.js';
import createConsoleModule from '@wasm/console.mjs';
import wasmUrl from '@wasm/console.wasm?url';
// The non-English locale tables stay separate assets, fetched the first
// time their locale is chosen; the console finds them through this map.
import zhCN from '../src/i18n/locales/zh-CN.json?url';
import zhTW from '../src/i18n/locales/zh-TW.json?url';
import ptBR from '../src/i18n/locales/pt-BR.json?url';

globalThis.__QUORVANE_LOCALE_URLS__ = JSON.stringify({ 'zh-CN': zhCN, 'zh-TW': zhTW, 'pt-BR': ptBR });

startFrontEnd(createConsoleModule, wasmUrl);
