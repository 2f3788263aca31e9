// Mouse and keys. On the waves the wheel zooms around the pointer (shift or a sideways wheel
// pans), a drag pans, a click on a frame selects it, and the sample under the pointer shows
// as a cursor; on the overview strip a click or drag centres the view there. Keys: + and -
// zoom, the arrows pan (in the list, up and down pick the next row), 0 or f fits, Home and
// End go to the ends. The bar's buttons zoom and fit.
//
// The search field searches as one types; in it Enter goes to the next match, Shift+Enter
// to the previous one, Escape clears it (and, once empty, leaves it for the list). Keys
// typed into the field stay there: none of the waves' keys fire. Elsewhere / goes to the
// field, n and N to the next and previous match, Escape clears the search.

const ZOOM_STEP = 1.5; // a key or button press zooms by this factor

function bindControls(page) {
  const view = page.view;
  bindWaves(page);
  bindOverview(page);
  bindKeys(page);
  bindSearch(page);
  $("zoom-in").addEventListener("click", () => (view.zoomAt(1 / ZOOM_STEP, view.width / 2), page.requestRender()));
  $("zoom-out").addEventListener("click", () => (view.zoomAt(ZOOM_STEP, view.width / 2), page.requestRender()));
  $("zoom-fit").addEventListener("click", () => (view.fit(), view.clamp(), page.requestRender()));
  window.addEventListener("resize", () => page.resize());
}

function bindWaves(page) {
  const view = page.view;
  const canvas = page.painter.canvas;
  canvas.addEventListener(
    "wheel",
    (e) => {
      e.preventDefault();
      const x = e.offsetX - GUTTER;
      const unit = e.deltaMode === 1 ? 30 : e.deltaMode === 2 ? 300 : 1;
      if (e.shiftKey || Math.abs(e.deltaX) > Math.abs(e.deltaY)) {
        view.pan((e.shiftKey ? e.deltaY : e.deltaX) * unit);
      } else {
        view.zoomAt(Math.exp(e.deltaY * unit * 0.002), Math.max(0, x));
      }
      page.requestRender();
    },
    { passive: false },
  );
  let drag = null;
  canvas.addEventListener("mousedown", (e) => {
    drag = { x: e.clientX, start: view.start, moved: false };
    canvas.classList.add("dragging");
  });
  window.addEventListener("mousemove", (e) => {
    if (drag) {
      const dx = e.clientX - drag.x;
      if (Math.abs(dx) > 2) drag.moved = true;
      view.start = drag.start - dx * view.spp;
      view.clamp();
    }
    const r = canvas.getBoundingClientRect();
    const x = e.clientX - r.left - GUTTER;
    const inside = x >= 0 && e.clientY >= r.top && e.clientY <= r.bottom && e.clientX <= r.right;
    view.hoverSample = inside ? view.start + x * view.spp : null;
    page.requestRender();
  });
  window.addEventListener("mouseup", (e) => {
    if (!drag) return;
    const clicked = !drag.moved;
    drag = null;
    canvas.classList.remove("dragging");
    if (clicked && e.target === canvas) {
      const i = frameAt(page.model, view.start + (e.offsetX - GUTTER) * view.spp);
      if (i >= 0) page.select(i);
    }
  });
  canvas.addEventListener("mouseleave", () => {
    view.hoverSample = null;
    page.requestRender();
  });
}

function bindOverview(page) {
  const view = page.view;
  const overview = page.overview;
  function jump(e) {
    view.start = overview.sampleAt(e.clientX) - (view.spp * view.width) / 2;
    view.clamp();
    page.requestRender();
  }
  let dragging = false;
  overview.canvas.addEventListener("mousedown", (e) => {
    dragging = true;
    jump(e);
  });
  window.addEventListener("mousemove", (e) => dragging && jump(e));
  window.addEventListener("mouseup", () => (dragging = false));
}

function bindKeys(page) {
  const view = page.view;
  const lists = page.lists;
  const search = page.search;
  document.addEventListener("keydown", (e) => {
    if (e.ctrlKey || e.metaKey || e.altKey || isTyping(e.target)) return;
    const inList = document.activeElement === lists.box;
    const step = view.width / 8;
    if (e.key === "+" || e.key === "=") view.zoomAt(1 / ZOOM_STEP, view.width / 2);
    else if (e.key === "-" || e.key === "_") view.zoomAt(ZOOM_STEP, view.width / 2);
    else if (e.key === "ArrowLeft") view.pan(-step);
    else if (e.key === "ArrowRight") view.pan(step);
    else if (e.key === "0" || e.key === "f") view.fit();
    else if (e.key === "Home") view.start = view.first;
    else if (e.key === "End") view.start = view.first + view.total - view.width * view.spp;
    else if (inList && (e.key === "ArrowDown" || e.key === "ArrowUp")) lists.moveSelection(e.key === "ArrowDown" ? 1 : -1);
    else if (e.key === "/") $("search").focus();
    else if (e.key === "n" || e.key === "N") search.step(e.key === "n" ? 1 : -1);
    else if (e.key === "Escape" && $("search").value !== "") clearSearch(page);
    else return;
    e.preventDefault();
    view.clamp();
    page.requestRender();
  });
}

// Whether keys go to a text field rather than to the page.
function isTyping(target) {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName);
}

function bindSearch(page) {
  const search = page.search;
  const field = $("search");
  field.addEventListener("input", () => search.schedule(field.value));
  field.addEventListener("keydown", (e) => {
    if (e.key === "Enter") {
      // The first Enter after typing searches at once; later ones step through the matches.
      if (search.timer !== null || field.value.toLowerCase() !== search.query) search.run(field.value);
      else search.step(e.shiftKey ? -1 : 1);
    } else if (e.key === "Escape") {
      if (field.value === "") page.lists.box.focus();
      else clearSearch(page);
    } else {
      return;
    }
    e.preventDefault();
    page.requestRender();
  });
  $("search-next").addEventListener("click", () => search.step(1));
  $("search-prev").addEventListener("click", () => search.step(-1));
}

function clearSearch(page) {
  $("search").value = "";
  page.search.run("");
}
