// The platform layer: the only JavaScript of the front ends. It gives the
// C++ module (through Module.brimletPlatform) the browser facilities, and
// calls back into exported C++ functions when they answer.
import { DomBridge } from './dom.js';
import { createKeyStore } from './key-store.js';

export function createPlatform() {
  const dom = new DomBridge(console);
  const keyStore = createKeyStore();
  const timers = new Map();
  const frames = new Map();
  const sockets = new Map();
  let module = null;
  let popStateListening = false;

  const base64 = (bytes) => btoa(String.fromCharCode(...bytes));
  const fromBase64 = (text) => Uint8Array.from(atob(text.replace(/-/g, '+').replace(/_/g, '/')), (c) => c.charCodeAt(0));
  const errorText = (error) => (error && error.message) || String(error) || 'error';

  // PKCS#8 wrapping of a raw Ed25519 seed, as WebCrypto imports it.
  const PKCS8_PREFIX = Uint8Array.from([0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20]);
  const importSeed = (seed) => {
    const pkcs8 = new Uint8Array(48);
    pkcs8.set(PKCS8_PREFIX);
    pkcs8.set(seed, 16);
    return crypto.subtle.importKey('pkcs8', pkcs8, { name: 'Ed25519' }, true, ['sign']);
  };
  const publicOf = async (privateKey) => {
    const jwk = await crypto.subtle.exportKey('jwk', privateKey);
    return fromBase64(jwk.x);
  };

  // Key store answers always arrive on a later turn, also when the
  // operation throws at once.
  const answerBytes = (id, operation) => {
    Promise.resolve().then(operation)
      .then((bytes) => module.bytesDone(id, bytes, ''), (error) => module.bytesDone(id, null, errorText(error)));
  };
  const answerDone = (id, operation) => {
    Promise.resolve().then(operation)
      .then(() => module.keyStoreDone(id, ''), (error) => module.keyStoreDone(id, errorText(error)));
  };

  const platform = {
    attach(instance) {
      module = instance;
      dom.module = instance;
    },

    // Clock
    setTimeout(id, delay) { timers.set(id, setTimeout(() => { timers.delete(id); module.runCallback(id); }, delay)); },
    clearTimeout(id) { clearTimeout(timers.get(id)); timers.delete(id); },
    requestAnimationFrame(id) { frames.set(id, requestAnimationFrame(() => { frames.delete(id); module.runCallback(id); })); },
    cancelAnimationFrame(id) { cancelAnimationFrame(frames.get(id)); frames.delete(id); },

    // DOM
    mountPoint: (tagName) => dom.mountPoint(tagName),
    applyPatch: (pointer, length) => dom.applyPatch(module.HEAPU8, pointer, length),

    // WebSocket
    webSocketOpen(id, url) {
      let socket;
      try {
        socket = new WebSocket(url);
      } catch (error) {
        console.error('[gateway] WebSocket refused:', error);
        setTimeout(() => { module.webSocketEvent(id, 'error', '', 0); module.webSocketEvent(id, 'close', '', 1006); });
        return;
      }
      sockets.set(id, socket);
      socket.onopen = () => module.webSocketEvent(id, 'open', '', 0);
      socket.onmessage = (event) => module.webSocketEvent(id, 'message', typeof event.data === 'string' ? event.data : '', 0);
      socket.onerror = () => module.webSocketEvent(id, 'error', '', 0);
      socket.onclose = (event) => { sockets.delete(id); module.webSocketEvent(id, 'close', event.reason ?? '', event.code); };
    },
    webSocketSend(id, text) { const socket = sockets.get(id); if (socket && socket.readyState === WebSocket.OPEN) socket.send(text); },
    webSocketClose(id, code, reason) { try { sockets.get(id)?.close(code, reason); } catch { sockets.get(id)?.close(); } },
    webSocketRelease(id) { const socket = sockets.get(id); if (socket) { socket.onopen = socket.onmessage = socket.onerror = socket.onclose = null; } },

    // fetch
    fetch(id, url, method, headersJson, body) {
      fetch(url, { method, headers: JSON.parse(headersJson), body: body ?? undefined })
        .then(async (response) => module.fetchDone(id, response.status, JSON.stringify([...response.headers]), await response.text(), ''))
        .catch((error) => module.fetchDone(id, 0, '[]', '', errorText(error)));
    },

    // Storage: a refused store (quota, disabled) reads as empty.
    storageGet(key) { try { return localStorage.getItem(key); } catch { return null; } },
    storageSet(key, value) { try { localStorage.setItem(key, value); return true; } catch { return false; } },
    storageRemove(key) { try { localStorage.removeItem(key); } catch { /* nothing to remove */ } },

    // Crypto
    randomBytes(count) { return globalThis.crypto?.getRandomValues ? crypto.getRandomValues(new Uint8Array(count)) : null; },
    randomUUID() { return typeof globalThis.crypto?.randomUUID === 'function' ? crypto.randomUUID() : null; },
    isSecureContext() { return !!globalThis.isSecureContext; },
    hasSubtleCrypto() { return !!globalThis.crypto?.subtle; },
    sha256(id, data) {
      crypto.subtle.digest('SHA-256', data)
        .then((digest) => module.bytesDone(id, new Uint8Array(digest), ''))
        .catch((error) => module.bytesDone(id, null, errorText(error)));
    },
    ed25519Generate(id) {
      crypto.subtle.generateKey({ name: 'Ed25519' }, true, ['sign', 'verify'])
        .then(async (pair) => {
          const jwk = await crypto.subtle.exportKey('jwk', pair.privateKey);
          module.keyPairDone(id, fromBase64(jwk.x), fromBase64(jwk.d), '');
        })
        .catch((error) => module.keyPairDone(id, null, null, errorText(error)));
    },
    ed25519PublicKey(id, seed) {
      importSeed(seed).then(publicOf)
        .then((publicKey) => module.bytesDone(id, publicKey, ''))
        .catch((error) => module.bytesDone(id, null, errorText(error)));
    },
    ed25519Sign(id, seed, message) {
      importSeed(seed).then((key) => crypto.subtle.sign({ name: 'Ed25519' }, key, message))
        .then((signature) => module.bytesDone(id, new Uint8Array(signature), ''))
        .catch((error) => module.bytesDone(id, null, errorText(error)));
    },

    // Keys and sealed text the browser keeps without handing them back
    storedKeyGenerate(id, name) { answerBytes(id, () => keyStore.generate(name)); },
    storedKeyImport(id, name, seed) { answerBytes(id, () => keyStore.importSeed(name, seed)); },
    storedKeySign(id, name, message) { answerBytes(id, () => keyStore.sign(name, message)); },
    storedKeyPublicKey(id, name) {
      Promise.resolve().then(() => keyStore.publicKey(name))
        .then((publicKey) => module.storedKeyFound(id, publicKey, ''), (error) => module.storedKeyFound(id, null, errorText(error)));
    },
    storedKeyDelete(id, name) { answerDone(id, () => keyStore.deleteKey(name)); },
    sealedGet(id, name) {
      Promise.resolve().then(() => keyStore.sealedGet(name))
        .then((text) => module.sealedRead(id, text, ''), (error) => module.sealedRead(id, null, errorText(error)));
    },
    sealedSet(id, name, value) { answerDone(id, () => keyStore.sealedSet(name, value)); },
    sealedDelete(id, name) { answerDone(id, () => keyStore.sealedDelete(name)); },

    // History and location
    locationHref: () => location.href,
    historyPush(url) { history.pushState({}, '', url); },
    historyReplace(url) { history.replaceState({}, '', url); },
    listenPopState() {
      if (popStateListening) return;
      popStateListening = true;
      addEventListener('popstate', () => module.popState());
    },
    globalString(name) { const value = globalThis[name]; return typeof value === 'string' ? value : null; },

    // Environment
    matchMedia: (query) => !!globalThis.matchMedia?.(query).matches,
    listenMedia(id, query) { globalThis.matchMedia?.(query).addEventListener('change', (event) => module.mediaChanged(id, event.matches)); },
    userAgent: () => navigator.userAgent ?? '',
    language: () => navigator.language ?? '',
    languages: () => [...(navigator.languages ?? [])],
    navigatorPlatform: () => navigator.platform ?? '',

    // Intl
    formatNumber(value, locale, optionsJson) {
      try { return new Intl.NumberFormat(locale || undefined, JSON.parse(optionsJson)).format(value); } catch { return String(value); }
    },
    formatDateTime(epochMs, locale, optionsJson) {
      try { return new Intl.DateTimeFormat(locale || undefined, JSON.parse(optionsJson)).format(new Date(epochMs)); } catch { return new Date(epochMs).toISOString(); }
    },
    defaultLocale: () => new Intl.NumberFormat().resolvedOptions().locale,
    timeZone: () => Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC',

    // The document as a whole
    setRootAttribute(name, value) {
      if (value === null) document.documentElement.removeAttribute(name);
      else document.documentElement.setAttribute(name, value);
    },
    setRootStyle(name, value) {
      if (value === '') document.documentElement.style.removeProperty(name);
      else document.documentElement.style.setProperty(name, value);
    },
    setRootClass(name, present) { document.documentElement.classList.toggle(name, present); },
    startViewTransition(updateId, finishedId) {
      if (typeof document.startViewTransition !== 'function') return false;
      const transition = document.startViewTransition(() => module.documentCallback(updateId));
      transition.finished.finally(() => module.documentCallback(finishedId));
      return true;
    },
    confirm: (message) => (typeof globalThis.confirm === 'function' ? !!globalThis.confirm(message) : false),
    prompt: (message, initial) => (typeof globalThis.prompt === 'function' ? globalThis.prompt(message, initial) : null),
    openWindow: (url, target, features) => !!globalThis.open(url, target, features),
    writeClipboard(id, text) {
      Promise.resolve().then(() => navigator.clipboard.writeText(text))
        .then(() => module.clipboardWritten(id, true), () => module.clipboardWritten(id, false));
    },
    readClipboard(id) {
      Promise.resolve().then(() => navigator.clipboard.readText())
        .then((text) => module.clipboardRead(id, text), () => module.clipboardRead(id, null));
    },
    download(fileName, mimeType, content) {
      const url = URL.createObjectURL(new Blob([content], { type: mimeType }));
      const link = document.createElement('a');
      link.href = url;
      link.download = fileName;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(url), 1000);
    },
    readFileAsDataUrl(id, handle) {
      const file = dom.files.get(handle);
      if (!file) { setTimeout(() => module.fileRead(id, '', 'file is no longer available')); return; }
      const reader = new FileReader();
      reader.onload = () => module.fileRead(id, String(reader.result), '');
      reader.onerror = () => module.fileRead(id, '', errorText(reader.error));
      reader.readAsDataURL(file);
    },
    viewportWidth: () => globalThis.innerWidth ?? 0,
    viewportHeight: () => globalThis.innerHeight ?? 0,

    // The desktop shell's script bridge, when the page runs inside it
    bridgePresent: () => !!globalThis.__BRIMLET__,
    bridgeCanListen: () => typeof globalThis.__BRIMLET__?.event?.listen === 'function',
    bridgeListen(id, name) {
      globalThis.__BRIMLET__.event.listen(name, (event) => module.bridgeEvent(id, JSON.stringify(event?.payload ?? null)));
    },
    bridgeOpenUrl(id, url) {
      const bridge = globalThis.__BRIMLET__;
      if (typeof bridge?.opener?.openUrl !== 'function') { setTimeout(() => module.bridgeOpened(id, 'no URL opener')); return; }
      Promise.resolve().then(() => bridge.opener.openUrl(url))
        .then(() => module.bridgeOpened(id, ''), (error) => module.bridgeOpened(id, errorText(error)));
    },
    bridgeInvoke(id, command, argsJson) {
      const bridge = globalThis.__BRIMLET__;
      if (typeof bridge?.core?.invoke !== 'function') { setTimeout(() => module.bridgeInvoked(id, '', 'no script bridge')); return; }
      Promise.resolve().then(() => bridge.core.invoke(command, JSON.parse(argsJson)))
        .then((result) => module.bridgeInvoked(id, JSON.stringify(result ?? null), ''), (error) => module.bridgeInvoked(id, '', errorText(error)));
    },

    // Developer console
    consoleLog(level, argsJson) {
      const args = JSON.parse(argsJson);
      (console[level] ?? console.log)(...args);
    },
  };
  platform.base64 = base64;
  return platform;
}

// Instantiates a front end's module and starts its C++ root.
export async function startFrontEnd(createModule, wasmUrl) {
  const platform = createPlatform();
  const module = await createModule({
    brimletPlatform: platform,
    locateFile: (path) => (path.endsWith('.wasm') ? wasmUrl : path),
  });
  platform.attach(module);
  module.start();
  return module;
}
