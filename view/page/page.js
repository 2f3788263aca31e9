// The page at run time: the model and the view, the parts that show them (the waves, the
// overview strip, the status line, the lists and their search) and the one drawing step
// they share. A
// change asks for a drawing with requestRender(); however many changes come within one
// animation frame, they are drawn once.

const $ = (id) => document.getElementById(id);

class Page {
  constructor(model, time, loadMs) {
    this.model = model;
    this.time = time;
    this.loadMs = loadMs;
    this.view = new View(model);
    this.painter = new Painter($("wave"), model, this.view, time);
    this.overview = new Overview($("overview"), model, this.view);
    this.lists = new Lists(model, time, (i, fromTranscript) => this.goToFrame(i, fromTranscript), () => this.requestRender());
    this.search = new Search(model, time, this.lists, () => this.requestRender());
    this.lastDrawn = null;
    this.pending = false;
    this.summary = null; // the model's counts for window.__viewState, made at the first drawing
  }

  // The first drawing shows the whole capture.
  start() {
    this.painter.resize();
    this.overview.resize();
    this.view.fit();
    this.view.clamp();
    this.lists.render();
    this.render();
  }

  // A new window size keeps the first sample and the span in view.
  resize() {
    const view = this.view;
    const spanStart = view.start;
    const span = view.spp * view.width;
    this.painter.resize();
    this.overview.resize();
    view.spp = span / view.width;
    view.start = spanStart;
    view.clamp();
    this.lists.render();
    this.requestRender();
  }

  render() {
    this.pending = false;
    const t0 = performance.now();
    this.lastDrawn = this.painter.draw();
    this.overview.draw();
    this.showStatus();
    this.search.showCount($("search-count"), $("search"));
    publishState(this);
    // The whole step, published too: the state holds this same object.
    this.lastDrawn.ms = performance.now() - t0;
    return this.lastDrawn;
  }

  requestRender() {
    if (!this.pending) {
      this.pending = true;
      requestAnimationFrame(() => this.render());
    }
  }

  // The status line: the time under the pointer and its frame, and the part in view.
  showStatus() {
    const view = this.view;
    const time = this.time;
    const parts = [`view ${time.timeText(Math.max(0, view.start))} – ${time.timeText(Math.max(0, view.end))} s`];
    if (view.hoverSample !== null) {
      parts.unshift(`cursor ${time.timeText(view.hoverSample)} s (sample ${Math.round(view.hoverSample)})`);
      const i = frameAt(this.model, view.hoverSample);
      if (i >= 0) {
        parts.push(`frame ${i}: ${tableText(this.model, i)}${this.model.frames.flags[i] & 1 ? " · error" : ""}`);
      }
    }
    $("status").textContent = parts.join("   ·   ");
  }

  // Selects a frame and shows it in a span ten times its length (64 samples at least). From
  // the transcript, the frame list keeps its place and only remembers the frame.
  goToFrame(i, keepSelectionInList) {
    if (i < 0 || i >= this.model.frames.count) return;
    const f = this.model.frames;
    const len = Math.max(1, f.end[i] - f.start[i]);
    const span = Math.max(len * 10, 64);
    const mid = (f.start[i] + f.end[i]) / 2;
    this.view.show(mid - span / 2, mid + span / 2);
    this.view.selected = i;
    if (!keepSelectionInList) this.lists.showFrame(i);
    else this.lists.picked.frames = i;
    this.requestRender();
  }

  // Selects a frame where it is, as a click on the waves does.
  select(i) {
    this.view.selected = i;
    this.lists.showFrame(i);
    this.requestRender();
  }
}
