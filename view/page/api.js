// What the page offers tests and tools: window.__viewState, a summary of what was drawn
// last, of the view and of the selection, renewed at each drawing; and window.__view, calls
// that drive the page and read its data (goToFrame, show, frame, edges, timeText,
// measureZoom, ...). tests/view drives the page through them in headless Chromium.

function publishState(page) {
  const { model, view, lists } = page;
  const markers = { total: 0, byType: {} };
  for (const l of model.lines) {
    if (!l.markers) continue;
    markers.total += l.markers.samples.length;
    for (const t of l.markers.types) markers.byType[t] = (markers.byType[t] || 0) + 1;
  }
  window.__viewState = {
    ready: true,
    loadMs: page.loadMs,
    lines: model.lines.map((l) => ({ label: l.label, inUse: l.inUse, name: l.name || null, edges: l.edges.length })),
    markers,
    frames: model.frames.count,
    errorFrames: model.frames.flags.reduce((n, x) => n + (x & 1), 0),
    packets: model.packets.count,
    transcriptLines: model.transcript ? model.transcript.length : null,
    view: { start: view.start, end: view.end, spp: view.spp, width: view.width },
    selected: view.selected,
    drawn: page.lastDrawn,
    table: { tab: lists.tab, first: lists.first, rendered: lists.rendered, total: lists.count() },
  };
}

function exposeApi(page) {
  const { model, view, lists, time } = page;
  const render = () => page.render();
  window.__view = {
    render,
    goToFrame: (i, keepSelectionInList) => page.goToFrame(i, keepSelectionInList),
    timeText: (s) => time.timeText(s),
    show: (s0, s1) => (view.show(s0, s1), render()),
    zoomAt: (factor, x) => (view.zoomAt(factor, x), render()),
    fit: () => (view.fit(), view.clamp(), render()),
    edges: (label, from, count) => Array.from(model.lines.find((l) => l.label === label).edges.subarray(from, from + count)),
    markerSamples: (label, from, count) => {
      const m = model.lines.find((l) => l.label === label).markers;
      return { samples: Array.from(m.samples.subarray(from, from + count)), types: Array.from(m.types.subarray(from, from + count)) };
    },
    frame: (i) => ({
      start: model.frames.start[i],
      end: model.frames.end[i],
      flags: model.frames.flags[i],
      packet: packetOf(model, i),
      table: model.texts[model.frames.table[i]],
      bubbles: Object.fromEntries(model.frames.bubbles.map((b) => [b.line, model.texts[b.texts[i]]])),
    }),
    transcriptFrame: (r) => transcriptFrame(model, model.transcript.line(r)),
    scrollTable: (r) => (lists.scrollToRow(r), lists.render()),
    // Zooms in from the whole capture to single samples and back, one step a frame as
    // the wheel does; resolves to the drawing times in milliseconds.
    measureZoom: async (steps = 40) => {
      const times = [];
      view.fit();
      view.clamp();
      const factor = Math.pow(view.width / 8 / view.total, 1 / steps);
      for (let k = 0; k < steps * 2; k++) {
        await new Promise((done) => requestAnimationFrame(done));
        view.zoomAt(k < steps ? factor : 1 / factor, view.width * 0.37);
        times.push(render().ms);
      }
      view.fit();
      view.clamp();
      render();
      const sorted = times.slice().sort((a, b) => a - b);
      return {
        steps: times.length,
        medianMs: sorted[sorted.length >> 1],
        maxMs: sorted[sorted.length - 1],
        times: times.map((t) => Math.round(t * 10) / 10),
      };
    },
  };
}
