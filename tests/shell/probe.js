// Injected by the shell tests (BRIMLET_SHELL_TEST_SCRIPT) into the window's
// pages after the bridge. It reports what the page sees as "probe:" console
// lines, which the shell writes to stdout for the tests to read.
(() => {
  const report = (...parts) => console.log(["probe:" + parts[0], ...parts.slice(1)].join(" "));
  report("page", location.pathname);
  if (location.pathname !== "/brimlet.html") return;

  // Clicks that the shell did not take over must not navigate the window
  // during the test: this listener runs after the bridge's own.
  window.addEventListener("click", (event) => {
    if (!event.defaultPrevented) event.preventDefault();
  });

  const clickCases = [
    { id: 1, href: "https://example.test/case-1", target: "_blank", init: {}, takenOver: true },
    { id: 2, href: "https://example.test/case-2", target: "_blank", init: { metaKey: true }, takenOver: false },
    { id: 3, href: "https://example.test/case-3", target: "_blank", init: { altKey: true }, takenOver: false },
    { id: 4, href: "https://example.test/case-4", target: "", init: { ctrlKey: true }, takenOver: true },
    { id: 5, href: "http://example.test/case-5", target: "", init: { shiftKey: true }, takenOver: true },
    { id: 6, href: "https://example.test/case-6", target: "", init: {}, takenOver: false },
    { id: 7, href: "https://example.test/case-7", target: "_blank", init: { button: 1 }, takenOver: false },
    { id: 8, href: "mailto:case-8@example.test", target: "_blank", init: {}, takenOver: true },
    { id: 9, href: "mailto:case-9@example.test", target: "", init: {}, takenOver: false },
    { id: 10, href: "tel:+15550110", target: "_blank", init: {}, takenOver: true },
    { id: 11, href: "ftp://example.test/case-11", target: "_blank", init: {}, takenOver: false },
    { id: 12, href: "https://example.test/case-12", target: "_blank", init: {}, handledByPage: true, takenOver: false },
    { id: 13, href: "https://example.test/case-13", target: "_blank", init: {}, clickInside: true, takenOver: true },
    { id: 14, href: null, target: "_blank", init: {}, takenOver: false },
    { id: 15, href: "/brimlet.html#case-15", target: "_blank", init: {}, takenOver: false },
  ];

  function clickLink(testCase) {
    const link = document.createElement("a");
    if (testCase.href !== null) link.setAttribute("href", testCase.href);
    if (testCase.target) link.setAttribute("target", testCase.target);
    const inner = document.createElement("span");
    inner.textContent = "case " + testCase.id;
    link.append(inner);
    if (testCase.handledByPage) link.addEventListener("click", (event) => event.preventDefault());
    document.body.append(link);
    const init = { bubbles: true, cancelable: true, composed: true, button: 0, ...testCase.init };
    (testCase.clickInside ? inner : link).dispatchEvent(new MouseEvent("click", init));
    link.remove();
  }

  async function checkBridge(bridge) {
    const greeting = await bridge.core.invoke("greet", { name: "Ada" });
    report("greet", JSON.stringify(greeting));
    const failure = await bridge.core.invoke("greet", {}).then(() => "resolved", (error) => "rejected");
    report("greet-without-name", failure);
    const forged = await window.webkit.messageHandlers.brimlet
      .postMessage({ token: "forged", cmd: "greet", args: { name: "x" } })
      .then(() => "resolved", (error) => "rejected");
    report("forged-token", forged);
    report("current-urls", JSON.stringify(await bridge.deepLink.getCurrent()));
  }

  // The secret store behind credentials.*: the first load of a run stores
  // a value, later loads of that run find it, and a later process finds it
  // too and deletes it. The value is never printed: the tests check that it
  // appears in no log.
  const credentialKey = "brimlet.shell-test.v1";
  const credentialValue = ["shell", "secret", "7f3a"].join("-");

  async function checkCredentials(bridge) {
    const invoke = (cmd, args) => bridge.core.invoke(cmd, args).then((value) => ({ value }), (error) => ({ error: String(error) }));
    const previous = await invoke("credentials.get", { key: credentialKey });
    if (previous.error) return report("credentials", "error", previous.error);
    const firstLoad = !sessionStorage.getItem("probe-credentials");
    sessionStorage.setItem("probe-credentials", "1");
    if (firstLoad && previous.value === null) {
      await invoke("credentials.set", { key: credentialKey, value: credentialValue });
      const back = await invoke("credentials.get", { key: credentialKey });
      return report("credentials", back.value === credentialValue ? "stored" : "lost");
    }
    if (previous.value !== credentialValue) return report("credentials", "missing");
    if (!firstLoad) return report("credentials", "kept");
    await invoke("credentials.delete", { key: credentialKey });
    const after = await invoke("credentials.get", { key: credentialKey });
    const badKey = await invoke("credentials.get", { key: "../other" });
    report("credentials", "kept-across-runs", after.value === null ? "deleted" : "not-deleted", badKey.error ? "bad-key-refused" : "bad-key-answered");
  }

  async function run() {
    report("document", JSON.stringify(document.title), document.querySelector("brimlet-app") ? "brimlet-app" : "no-root");
    report("size", innerWidth + "x" + innerHeight);
    const bridge = window.__BRIMLET__;
    if (!bridge) {
      report("bridge", "missing");
      return;
    }
    await bridge.event.listen("deep-link://new-url", async (event) => {
      const current = await bridge.deepLink.getCurrent();
      report("deep-link", JSON.stringify(event.payload), JSON.stringify(current), location.pathname);
    });
    await checkBridge(bridge);
    await checkCredentials(bridge);
    // The table runs once per test session, not on every return to the page.
    if (sessionStorage.getItem("probe-clicked")) return;
    sessionStorage.setItem("probe-clicked", "1");
    clickCases.forEach(clickLink);
    const navigation = "https://example.test/navigated";
    const expected = clickCases.filter((c) => c.takenOver).map((c) => c.href).concat([navigation]);
    report("expected-openings", JSON.stringify(expected));
    // An outside page must go to the system browser, not replace the app.
    location.assign(navigation);
    report("ready");
  }

  window.addEventListener("load", () => {
    run().catch((error) => report("error", String(error)));
  });
})();
