// What the page offers tests and tools: window.__viewState, a summary of what was drawn
// last, of the view, of the selection and of the search, renewed at each drawing; and
// window.__view, calls that drive the page and read its data (goToFrame, show, frame,
// edges, timeText, search, measureZoom, measureSearch, ...). tests/view drives the page
// through them in headless Chromium.

// What does not change, counted once: 7 million markers take a tenth of a second.
function modelSummary(model) {
  const markers = { total: 0, byType: {} };
  for (const l of model.lines) {
    if (!l.markers) continue;
    markers.total += l.markers.samples.length;
    for (const t of l.markers.types) markers.byType[t] = (markers.byType[t] || 0) + 1;
  }
  return {
    lines: model.lines.map((l) => ({ label: l.label, inUse: l.inUse, name: l.name || null, edges: l.edges.length })),
    markers,
    errorFrames: model.frames.flags.reduce((n, x) => n + (x & 1), 0),
  };
}

function publishState(page) {
  const { model, view, lists, search } = page;
  if (page.summary === null) page.summary = modelSummary(model);
  const { lines, markers, errorFrames } = page.summary;
  window.__viewState = {
    ready: true,
    loadMs: page.loadMs,
    lines,
    markers,
    frames: model.frames.count,
    errorFrames,
    packets: model.packets.count,
    transcriptLines: model.transcript ? model.transcript.length : null,
    view: { start: view.start, end: view.end, spp: view.spp, width: view.width },
    selected: view.selected,
    drawn: page.lastDrawn,
    table: { tab: lists.tab, first: lists.first, rendered: lists.rendered, total: lists.count() },
    search: {
      query: search.query,
      running: search.running,
      count: $("search-count").textContent,
      frames: lists.filters.frames ? lists.filters.frames.count : null,
      transcript: lists.filters.transcript ? lists.filters.transcript.count : null,
    },
  };
}

function exposeApi(page) {
  const { model, view, lists, time, search } = page;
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
    // A promise that the search asked for last has ended, and the frame and line numbers
    // that each list shows for it (null for a list without a search).
    searchSettled: () => search.settled(),
    searchResults: () => {
      const items = (m) => (m ? Array.from(m.rows.subarray(0, m.count)) : null);
      const narrowed = search.stats !== null && search.stats.narrowed;
      return { frames: items(lists.filters.frames), transcript: items(lists.filters.transcript), narrowed };
    },
    // Searches at once, as Enter in the field does; resolves to searchResults() at the end.
    search: async (text) => {
      $("search").value = text;
      search.run(text);
      await search.settled();
      return window.__view.searchResults();
    },
    // Searches for each text in turn as if typed into the field and left to run; resolves to
    // the times in milliseconds: to the first match picked, to the end, and the longest slice
    // (the longest the page was held).
    measureSearch: async (texts) => {
      const field = $("search");
      const runs = [];
      for (const text of texts) {
        field.value = text;
        search.run(text);
        await search.settled();
        const s = search.stats;
        runs.push({
          text,
          narrowed: s.narrowed,
          frames: lists.filters.frames.count,
          transcript: lists.filters.transcript ? lists.filters.transcript.count : null,
          firstMs: s.firstMs,
          ms: s.ms,
          slices: s.slices,
          longestMs: s.longestMs,
        });
      }
      field.value = "";
      search.run("");
      render();
      return runs;
    },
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
