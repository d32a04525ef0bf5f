// The script bridge, injected at document start into the application's own
// pages only. The shell fills in the token placeholder before injecting it.
(() => {
  "use strict";
  if (window.__BRIMLET__) return;
  const token = "{{BRIDGE_TOKEN}}";
  const deepLinkEvent = "deep-link://new-url";
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.brimlet;
  if (!handler) return;

  // The token proves to the shell that a message comes from this closure and
  // not from some other frame that can also see the message handler.
  const invoke = (cmd, args = {}) => handler.postMessage({ token, cmd, args });

  const listeners = new Map();
  // An event that arrives before the page listens for it (a link that started
  // the application) waits here for its first listener.
  const undelivered = new Map();
  const maximumUndelivered = 16;
  let nextListenerId = 1;

  function deliver(name, payload) {
    const handlers = listeners.get(name);
    if (!handlers || handlers.size === 0) {
      const waiting = undelivered.get(name) || [];
      waiting.push(payload);
      undelivered.set(name, waiting.slice(-maximumUndelivered));
      return;
    }
    for (const [id, callback] of [...handlers]) {
      try {
        callback({ event: name, id, payload });
      } catch (error) {
        console.error("[bridge] event handler error:", error);
      }
    }
  }

  function unlisten(name, id) {
    const handlers = listeners.get(name);
    if (handlers) handlers.delete(id);
  }

  function listen(name, callback) {
    if (typeof name !== "string" || typeof callback !== "function")
      return Promise.reject(new TypeError("listen(name, handler) needs a string and a function"));
    const id = nextListenerId++;
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(id, callback);
    const waiting = undelivered.get(name);
    if (waiting) {
      undelivered.delete(name);
      queueMicrotask(() => waiting.forEach((payload) => deliver(name, payload)));
    }
    return Promise.resolve(() => unlisten(name, id));
  }

  function once(name, callback) {
    let stop = () => {};
    const result = listen(name, (event) => {
      stop();
      callback(event);
    });
    result.then((unlistenFn) => { stop = unlistenFn; });
    return result;
  }

  const openUrl = (url) => invoke("opener.openUrl", { url: String(url) });

  Object.defineProperty(window, "__BRIMLET_INTERNALS__", {
    value: Object.freeze({ emit: deliver }),
  });

  Object.defineProperty(window, "__BRIMLET__", {
    enumerable: true,
    value: Object.freeze({
      core: Object.freeze({ invoke }),
      event: Object.freeze({ listen, once }),
      opener: Object.freeze({ openUrl }),
      deepLink: Object.freeze({
        getCurrent: () => invoke("deepLink.getCurrent"),
        onOpenUrl: (callback) => listen(deepLinkEvent, (event) => callback(event.payload)),
      }),
      app: Object.freeze({
        getName: () => invoke("app.getName"),
        getVersion: () => invoke("app.getVersion"),
        getIdentifier: () => invoke("app.getIdentifier"),
      }),
      window: Object.freeze({
        getLabel: () => invoke("window.getLabel"),
        getTitle: () => invoke("window.getTitle"),
        innerSize: () => invoke("window.innerSize"),
      }),
    }),
  });

  // Links meant for a new browsing context, or clicked with Control or Shift,
  // go to the system's handler instead of replacing the application.
  const openableSchemes = ["http:", "https:", "mailto:", "tel:"];

  function attribute(element, name) {
    const value = element.getAttribute(name);
    return value === null ? "" : value;
  }

  function linkOf(event) {
    const path = typeof event.composedPath === "function" ? event.composedPath() : [event.target];
    for (const node of path) {
      if (node && node.nodeType === 1 && node.localName === "a" && (node.hasAttribute("href") || node.hasAttribute("xlink:href")))
        return node;
    }
    return null;
  }

  function linkUrl(link) {
    const raw = link.hasAttribute("href") ? attribute(link, "href") : attribute(link, "xlink:href");
    try {
      return new URL(raw, document.baseURI);
    } catch {
      return null;
    }
  }

  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = linkOf(event);
    if (!link) return;
    if (attribute(link, "target") !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    const url = linkUrl(link);
    if (!url || !openableSchemes.includes(url.protocol)) return;
    event.preventDefault();
    openUrl(url.href).catch((error) => console.error("[bridge] cannot open link:", error));
  });
})();
