// Start-up of the served page: drops the token from the address bar (the cookie carries
// it), reads the status, builds the page, binds the mouse and keys and draws. The test
// hook: window.__serveReady (the first drawing), window.__serveState (what was drawn
// last) and window.__serve (show, goToFrame, search, setCursor, follow, exportWindow,
// settled).

function bindServedControls(page) {
  const canvas = $("wave");
  const v = page.view;
  let drag = null;
  canvas.addEventListener("wheel", (e) => {
    e.preventDefault();
    const x = e.offsetX - GUTTER;
    if (e.shiftKey) v.pan(e.deltaY > 0 ? 60 : -60);
    else v.zoomAt(e.deltaY > 0 ? 1.25 : 0.8, x);
    page.userMoved();
  }, { passive: false });
  canvas.addEventListener("mousedown", (e) => {
    drag = { x: e.clientX, start: v.start, moved: false };
  });
  window.addEventListener("mousemove", (e) => {
    const r = canvas.getBoundingClientRect();
    v.hoverSample = e.clientX >= r.left + GUTTER && e.clientX <= r.right ? v.start + (e.clientX - r.left - GUTTER) * v.spp : null;
    if (drag && Math.abs(e.clientX - drag.x) > 2) {
      drag.moved = true;
      v.start = drag.start - (e.clientX - drag.x) * v.spp;
      v.clamp();
      page.userMoved();
    }
    page.requestRender();
  });
  window.addEventListener("mouseup", (e) => {
    if (drag && !drag.moved && v.hoverSample !== null) page.setCursor(e.shiftKey ? 1 : 0, v.hoverSample);
    drag = null;
  });
  const zoom = (f) => {
    v.zoomAt(f, v.width / 2);
    page.userMoved();
  };
  $("zoom-in").addEventListener("click", () => zoom(0.5));
  $("zoom-out").addEventListener("click", () => zoom(2));
  $("zoom-fit").addEventListener("click", () => {
    v.fit();
    v.clamp();
    page.userMoved();
  });
  $("follow").addEventListener("click", () => page.follow());
  $("export").addEventListener("click", () => page.exportWindow($("export-format").value));
  const search = $("search");
  search.addEventListener("input", () => page.search.set(search.value));
  search.addEventListener("keydown", (e) => {
    if (e.key === "Enter") page.search.step(e.shiftKey ? -1 : 1);
    if (e.key === "Escape") {
      search.value = "";
      page.search.set("");
    }
  });
  window.addEventListener("keydown", (e) => {
    if (e.target === search) return;
    if (e.key === "+" || e.key === "=") zoom(0.5);
    else if (e.key === "-") zoom(2);
    else if (e.key === "ArrowLeft") { v.pan(-100); page.userMoved(); }
    else if (e.key === "ArrowRight") { v.pan(100); page.userMoved(); }
    else if (e.key === "0" || e.key === "f") $("zoom-fit").click();
    else if (e.key === "/") { e.preventDefault(); search.focus(); }
  });
  window.addEventListener("resize", () => {
    page.painter.resize();
    page.changed();
  });
}

async function servedMain() {
  if (location.search.includes("token=")) history.replaceState(null, "", location.pathname);
  const status = await apiGet("/api/status");
  const tools = $("tools");
  const follow = document.createElement("button");
  follow.id = "follow";
  follow.textContent = "Follow";
  follow.title = "Follow the end of the capture as it grows";
  follow.hidden = true;
  tools.insertBefore(follow, tools.querySelector(".hint"));
  // The export of the window on screen, as decode would write it.
  const format = document.createElement("select");
  format.id = "export-format";
  format.title = "What Export writes: the frame table as CSV, or the transcript";
  for (const [value, text] of [["csv", "CSV"], ["transcript", "Transcript"]]) {
    if (value === "transcript" && status.transcript === null) continue;
    const option = document.createElement("option");
    option.value = value;
    option.textContent = text;
    format.appendChild(option);
  }
  const exporter = document.createElement("button");
  exporter.id = "export";
  exporter.textContent = "Export";
  exporter.title = "Download the window on screen, as decode --from --to writes it";
  tools.insertBefore(format, tools.querySelector(".hint"));
  tools.insertBefore(exporter, format);
  const page = new ServedPage(status);
  bindServedControls(page);
  page.start();
  window.__serve = {
    show: (a, b) => { page.following = false; page.view.show(a, b); page.changed(); },
    fit: () => $("zoom-fit").click(),
    zoomAt: (factor, x) => { page.view.zoomAt(factor, x); page.userMoved(); },
    pan: (px) => { page.view.pan(px); page.userMoved(); },
    goToFrame: (i) => page.goToFrame(i),
    search: (text, tab) => { if (tab && tab !== page.lists.tab) page.lists.showTab(tab); $("search").value = text; page.search.text = text; return page.search.restart(); },
    step: (d) => page.search.step(d),
    setCursor: (k, s) => page.setCursor(k, s),
    follow: () => page.follow(),
    // Resolves to what the export gave: { ok, name, text } or { ok: false, error }.
    exportWindow: (format) => page.exportWindow(format),
    showTab: (t) => page.lists.showTab(t),
    // Resolves once no request is under way and the latest view is drawn.
    settled: async () => {
      for (let quiet = 0; quiet < 3; ) {
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 10)));
        quiet = page.inFlight === 0 && !page.asking && !page.pending ? quiet + 1 : 0;
      }
      return window.__serveState;
    },
  };
}

window.__serveReady = servedMain().catch((error) => {
  const box = $("message");
  box.hidden = false;
  box.textContent = "The page could not start: " + error.message;
  window.__serveState = { ready: false, error: String(error.message) };
  throw error;
});
