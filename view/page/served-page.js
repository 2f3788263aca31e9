// The served page at run time: the view, the painter of the range on screen, the lists and
// the search, fed by the server. A change of the view asks for the range at the screen's
// resolution; one request is in flight at a time, and the latest view is asked for next.
// The status is polled while the decode goes on (its progress and warnings shown); with
// live input the view follows the end of the capture until the user moves it back.

const $ = (id) => document.getElementById(id);

class ServedPage {
  constructor(status) {
    this.status = status;
    this.time = makeTimeText(this.meta());
    this.model = sliceModel(status, { from: 0, to: 1, cols: 1, lines: [], frames: { first: 0 }, packets: { ids: [], start: [], end: [] } });
    this.view = new View(this.model);
    this.painter = new ServedPainter($("wave"), this.model, this.view, this.time, this);
    this.lists = new ServedLists(this);
    this.search = new ServedSearch(this);
    this.cursors = [null, null];
    this.cursorInfo = null;
    this.selected = -1;
    this.selectedFrame = null;
    this.following = status.live;
    this.inFlight = 0;
    this.asking = false;
    this.askAgain = false;
    this.drawn = null;
    this.slice = null;
    this.pending = false;
  }

  meta() {
    const s = this.status;
    return { rate: s.rate, trigger: s.trigger, first: s.first, samples: Math.max(1, s.samples), decimals: s.decimals };
  }

  // Counts a request while it runs, so that settled() can wait for quiet.
  async track(promise) {
    this.inFlight++;
    try {
      return await promise;
    } finally {
      this.inFlight--;
    }
  }

  start() {
    this.painter.resize();
    this.view.fit();
    this.view.clamp();
    this.showFacts();
    this.lists.setTotals(this.status.frames, typeof this.status.transcript === "number" ? this.status.transcript : 0);
    this.changed();
    this.poll();
  }

  // The view moved: ask for what it shows.
  changed() {
    this.requestRender();
    if (this.asking) {
      this.askAgain = true;
      return;
    }
    this.ask();
  }

  async ask() {
    this.asking = true;
    do {
      this.askAgain = false;
      const v = this.view;
      const from = Math.max(0, Math.floor(v.start - v.spp));
      const to = Math.max(from + 1, Math.ceil(v.end + v.spp));
      const cols = Math.max(1, Math.min(4096, Math.round(v.width)));
      try {
        const slice = await this.track(apiGet("/api/view", { from, to, cols }));
        this.model = sliceModel(this.status, slice);
        this.slice = slice;
        this.requestRender();
      } catch (error) {
        this.showMessage(error.message);
      }
    } while (this.askAgain);
    this.asking = false;
  }

  requestRender() {
    if (!this.pending) {
      this.pending = true;
      requestAnimationFrame(() => this.render());
    }
  }

  render() {
    this.pending = false;
    const m = this.model;
    m.meta = this.meta();
    this.painter.model = m;
    this.view.model = m;
    this.painter.axis.meta = m.meta;
    this.drawn = this.painter.draw();
    this.showStatus();
    publishServedState(this);
  }

  async poll() {
    for (;;) {
      try {
        const s = await apiGet("/api/status");
        const grew = s.samples !== this.status.samples || s.frames !== this.status.frames;
        this.status = s;
        this.showFacts();
        this.lists.setTotals(s.frames, typeof s.transcript === "number" ? s.transcript : 0);
        if (grew) {
          if (this.following) {
            const span = this.view.spp * this.view.width;
            this.view.start = Math.max(s.first, s.samples - span);
          }
          this.changed();
        }
        if (s.done) {
          this.lists.setTotals(s.frames, typeof s.transcript === "number" ? s.transcript : 0);
          this.changed();
          return;
        }
      } catch (error) {
        this.showMessage("the server does not answer: " + error.message);
        return;
      }
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  showFacts() {
    const s = this.status;
    $("frame-count").textContent = ` · ${s.frames} frames`;
    const state = s.error ? `stopped: ${s.error}` : s.done ? "decoded" : `decoding… ${this.time.timeText(s.progress)} s`;
    $("facts").textContent = `${(s.rate / 1e6).toFixed(2)} MHz · ${s.samples} samples · ${s.packets} packets · ${state}` + (s.live ? (this.following ? " · following" : " · not following") : "");
    const box = $("message");
    if (s.warnings.length) {
      box.hidden = false;
      box.className = "warnings";
      box.textContent = s.warnings.join("\n");
    }
    $("follow").hidden = !s.live;
  }

  showMessage(text) {
    const box = $("message");
    box.hidden = false;
    box.textContent = text;
  }

  showStatus() {
    const v = this.view;
    const parts = [`view ${this.time.timeText(Math.max(0, Math.round(v.start)))} – ${this.time.timeText(Math.max(0, Math.round(v.end)))} s`];
    if (v.hoverSample !== null) parts.unshift(`cursor ${this.time.timeText(Math.round(v.hoverSample))} s (sample ${Math.round(v.hoverSample)})`);
    if (this.cursorInfo) parts.push(this.cursorInfo.text);
    $("status").textContent = parts.join("   ·   ");
  }

  // Sets cursor k (0: A, 1: B) at a sample; with both set, the time and the clock's edges
  // between them are asked for.
  async setCursor(k, sample) {
    this.cursors[k] = Math.round(sample);
    this.requestRender();
    const [a, b] = this.cursors;
    if (a === null || b === null) return;
    const lo = Math.min(a, b);
    const hi = Math.max(a, b);
    const answer = await this.track(apiGet("/api/edges", { line: "CLOCK", from: lo, to: hi }));
    const dt = this.time.timeText(hi - lo + this.status.trigger);
    this.cursorInfo = { from: lo, to: hi, samples: hi - lo, seconds: dt, clockEdges: answer.edges, text: `A–B ${dt} s, ${hi - lo} samples, ${answer.edges} clock edges` };
    this.requestRender();
  }

  // Selects frame i and shows it in a span ten times its length.
  async goToFrame(i, fromTranscript) {
    const answer = await this.track(apiGet("/api/frames", { from: i, count: 1 }));
    const f = answer.frames[0];
    if (!f) return;
    this.selected = i;
    this.selectedFrame = f;
    const len = Math.max(1, f.end - f.start);
    const span = Math.max(len * 10, 64);
    const mid = (f.start + f.end) / 2;
    this.following = false;
    this.view.show(mid - span / 2, mid + span / 2);
    if (!fromTranscript) this.lists.showFrame(i);
    this.changed();
  }

  // Downloads the export of the samples on screen (the server decodes that window of the
  // capture file again); an error, such as input that cannot be read again, is told.
  async exportWindow(format) {
    const s = this.status;
    const last = Math.max(s.first, s.first + s.samples - 1);
    const from = Math.min(last, Math.max(s.first, Math.floor(this.view.start)));
    const to = Math.max(from, Math.min(last, Math.ceil(this.view.end)));
    const button = $("export");
    button.disabled = true;
    try {
      const query = new URLSearchParams({ from, to, format }).toString();
      const response = await this.track(fetch("/api/export?" + query, { credentials: "same-origin", cache: "no-store" }));
      if (!response.ok) {
        const body = await response.json().catch(() => ({}));
        const error = "Export: " + (body.error || `the server answered ${response.status}`);
        this.showMessage(error);
        return { ok: false, status: response.status, error };
      }
      const named = /filename="([^"]+)"/.exec(response.headers.get("Content-Disposition") || "");
      const name = named ? named[1] : `export.${format === "csv" ? "csv" : "txt"}`;
      const blob = await response.blob();
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      return { ok: true, from, to, name, text: blob.size <= 1 << 24 ? await blob.text() : null };
    } catch (error) {
      this.showMessage("Export: " + error.message);
      return { ok: false, error: error.message };
    } finally {
      button.disabled = false;
    }
  }

  follow() {
    this.following = true;
    const span = this.view.spp * this.view.width;
    this.view.start = Math.max(this.status.first, this.status.samples - span);
    this.view.clamp();
    this.showFacts();
    this.changed();
  }

  // The user moved the view: following stops unless the end stays in view.
  userMoved() {
    if (this.status.live && this.view.end < this.status.samples - this.view.spp) this.following = false;
    this.showFacts();
    this.changed();
  }
}

// The search over the whole capture, on the server: hits come while it runs, the count
// once it is done.
class ServedSearch {
  constructor(page) {
    this.page = page;
    this.text = "";
    this.id = 0;
    this.done = true;
    this.count = 0;
    this.at = -1;
    this.timer = null;
    this.run = 0;
    this.starting = Promise.resolve();
  }

  set(text) {
    this.text = text;
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.restart(), 150);
  }

  // Starts the search over the list on show now. Each start supersedes the ones before
  // it (a tab switch starts one too): an answer for a superseded one is dropped, so that
  // the hits shown are always those of the list they were searched in, from the search
  // begun last.
  async restart() {
    const page = this.page;
    const lists = page.lists;
    const text = this.text.trim();
    const tab = lists.tab;
    const run = ++this.run;
    clearTimeout(this.timer);
    this.at = -1;
    this.count = 0;
    this.id = 0;
    this.done = !text;
    lists.hits = text ? [] : null;
    lists.render();
    this.show();
    if (!text) return;
    // Starts go to the server one at a time, in order: a newer search ends the older ones
    // there, so an older start that arrived late would end this one. A start superseded
    // while it waits for its turn is not sent.
    const turn = this.starting.then(() => (run === this.run ? apiGet("/api/search", { q: text, list: tab }) : null));
    this.starting = turn.catch(() => null);
    const started = await page.track(turn);
    if (run !== this.run) return;
    this.id = started.id;
    let shownFirst = false;
    for (;;) {
      const got = await page.track(apiGet("/api/search/results", { id: started.id, from: lists.hits.length }));
      if (run !== this.run) return;
      lists.hits.push(...got.hits);
      this.count = got.count;
      this.done = got.done && lists.hits.length >= Math.min(got.count, 1000000);
      lists.render();
      // The first hit is shown as soon as it is found, the search going on.
      if (!shownFirst && lists.hits.length > 0) {
        shownFirst = true;
        this.step(1);
      }
      this.show();
      // The test hook follows the search.
      page.requestRender();
      if (this.done) return;
      if (!got.hits.length) await new Promise((r) => setTimeout(r, 50));
    }
  }

  // The next (+1) or previous (-1) hit, around the ends.
  step(direction) {
    const hits = this.page.lists.hits;
    if (!hits || !hits.length) return;
    this.at = (this.at + direction + hits.length) % hits.length;
    this.page.lists.pick(hits[this.at]);
    this.show();
  }

  show() {
    const el = $("search-count");
    if (!this.text.trim()) el.textContent = "";
    else el.textContent = `${this.at + 1} of ${this.count}${this.done ? "" : "…"}`;
  }
}

function publishServedState(page) {
  const d = page.drawn;
  const m = page.model;
  window.__serveState = {
    ready: true,
    view: { start: page.view.start, end: page.view.end, spp: page.view.spp, width: page.view.width },
    slice: page.slice ? { from: page.slice.from, to: page.slice.to, cols: page.slice.cols } : null,
    lines: m.lines.map((l) => ({ label: l.label, edges: l.columns ? null : Array.from(l.edges), columns: l.columns, initial: l.initial, markers: l.markers ? l.markers.samples.length : 0 })),
    frames: { first: m.frames.count ? m.frames.index[0] : null, count: m.frames.count, columns: m.frames.columns ? m.frames.columns.length : 0 },
    drawn: { edges: d.edges, busyColumns: d.busyColumns, bubbles: d.bubbles, bubbleTexts: d.bubbleTexts, frameColumns: d.frameColumns, markers: d.markers, packets: d.packets, packetLabels: d.packetLabels },
    rows: page.lists.shown,
    tab: page.lists.tab,
    selected: page.selected,
    cursors: page.cursors.slice(),
    cursorInfo: page.cursorInfo,
    following: page.following,
    search: { text: page.search.text, count: page.search.count, done: page.search.done, hits: page.lists.hits ? page.lists.hits.slice(0, 200) : null },
    status: page.status,
  };
}
