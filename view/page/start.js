// Start-up: reads the data embedded in the page, builds the page's parts, binds the mouse
// and keys and draws the first time. window.__viewReady is the promise of that first
// drawing; when anything on the way fails, the page says why instead of staying blank.

async function main() {
  const t0 = performance.now();
  const model = await loadModel($("view-data").textContent, $("view-blob").textContent);
  const time = makeTimeText(model.meta);
  const page = new Page(model, time, performance.now() - t0);
  showHeader(model, time);
  bindControls(page);
  page.start();
  exposeApi(page);
}

window.__viewReady = main().catch((error) => {
  const box = $("message");
  box.hidden = false;
  box.textContent = "The page could not draw the decode: " + error.message;
  window.__viewState = { ready: false, error: String(error.message) };
  throw error;
});
