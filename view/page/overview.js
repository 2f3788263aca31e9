// The overview strip under the waves: the frame density of the whole capture (a bar per
// pixel column, red where an error frame lies) and a box around the part in view. The bars
// are drawn once per size; each drawing step copies them and draws the box.

class Overview {
  constructor(canvas, model, view) {
    this.canvas = canvas;
    this.model = model;
    this.view = view;
    this.bars = null; // the frame density of the whole capture, drawn once per size
  }

  resize() {
    const rect = this.canvas.getBoundingClientRect();
    this.ratio = window.devicePixelRatio || 1;
    this.w = Math.max(100, Math.floor(rect.width));
    this.h = Math.max(20, Math.floor(rect.height));
    this.canvas.width = this.w * this.ratio;
    this.canvas.height = this.h * this.ratio;
    this.bars = document.createElement("canvas");
    this.bars.width = this.canvas.width;
    this.bars.height = this.canvas.height;
    const ctx = this.bars.getContext("2d");
    ctx.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
    ctx.fillStyle = "#f6f8fa";
    ctx.fillRect(0, 0, this.w, this.h);
    const inner = this.w - GUTTER;
    const f = this.model.frames;
    const spp = this.view.total / inner;
    const counts = new Float64Array(inner);
    const errors = new Uint8Array(inner);
    let idx = 0;
    let most = 1;
    for (let c = 0; c < inner; c++) {
      const next = lowerBound(f.start, this.view.first + (c + 1) * spp, idx);
      counts[c] = next - idx;
      for (let k = idx; k < next && k < idx + 32; k++) if (f.flags[k] & 1) errors[c] = 1;
      most = Math.max(most, counts[c]);
      idx = next;
    }
    for (let c = 0; c < inner; c++) {
      if (!counts[c]) continue;
      const bar = Math.max(2, (this.h - 10) * Math.sqrt(counts[c] / most));
      ctx.fillStyle = errors[c] ? "#cf222e" : "#54aeff";
      ctx.fillRect(GUTTER + c, this.h - 4 - bar, 1, bar);
    }
    ctx.font = '11px "DejaVu Sans", system-ui, sans-serif';
    ctx.fillStyle = "#57606a";
    ctx.textBaseline = "middle";
    ctx.fillText("frames", 12, this.h / 2);
  }

  // The sample at a pointer position over the strip.
  sampleAt(clientX) {
    const r = this.canvas.getBoundingClientRect();
    return this.view.first + ((clientX - r.left - GUTTER) / (r.width - GUTTER)) * this.view.total;
  }

  draw() {
    const ctx = this.canvas.getContext("2d");
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(this.bars, 0, 0);
    ctx.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
    const spp = this.view.total / (this.w - GUTTER);
    const x0 = GUTTER + (this.view.start - this.view.first) / spp;
    const width = Math.max(2, (this.view.end - this.view.start) / spp);
    ctx.fillStyle = "rgba(9, 105, 218, 0.14)";
    ctx.fillRect(x0, 1, width, this.h - 2);
    ctx.strokeStyle = "#0969da";
    ctx.strokeRect(x0 + 0.5, 1.5, width - 1, this.h - 3);
  }
}
