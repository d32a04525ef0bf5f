// Placeholder for the product front end, embedded until the real bundle is
// built: it draws the loading screen so the shell has something to show.
const root = document.querySelector("brimlet-app");
root.innerHTML = `
  <div style="min-height:100vh;display:flex;flex-direction:column;align-items:center;justify-content:center;gap:16px;
              background:radial-gradient(circle, #ffffff, #e5e5e5, #d0d0d0)">
    <div style="font-family:Georgia,serif;font-size:28px;color:#1a1a1a">brimlet</div>
    <div style="font:13px sans-serif;color:#555">placeholder bundle: run <code>make build</code> for the real front end</div>
  </div>`;
console.log("brimlet: placeholder document loaded");
