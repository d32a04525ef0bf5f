// Marks the first frame after the product document has loaded; injected
// the same way into the shell and into the bare window.
if (location.pathname === "/brimlet.html") {
  addEventListener("load", () => {
    requestAnimationFrame(() => requestAnimationFrame(() => console.log("bench:first-paint")));
  });
}
