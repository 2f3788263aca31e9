// The painter of the served page: the static page's painter, drawing a range's model, with
// what the server summarised per column drawn from its columns (frames too dense to tell
// apart, packets), the selected frame and the two time cursors.

class ServedPainter extends Painter {
  constructor(canvas, model, view, time, page) {
    super(canvas, model, view, time);
    this.page = page;
  }

  // Frame numbers in what was drawn are those of the capture.
  draw() {
    const drawn = super.draw();
    const index = this.model.frames.index;
    for (const t of drawn.bubbleTexts) t.frame = index[t.frame];
    this.drawCursors();
    return drawn;
  }

  drawPackets() {
    const p = this.model.packets;
    if (!p.dense) {
      // The model names each packet's id, for its tint and label.
      return super.drawPackets();
    }
    const cols = this.model.frames.columns;
    if (!cols) return;
    const ctx = this.ctx;
    ctx.fillStyle = "rgba(9, 105, 218, 0.07)";
    const slice = this.model.slice;
    for (let c = 0; c < cols.length; c++) {
      if (!cols[c]) continue;
      const x0 = this.view.x(slice.from + (c * (slice.to - slice.from)) / slice.cols);
      ctx.fillRect(x0, AXIS, Math.max(1, this.view.width / cols.length), this.cssHeight - AXIS);
    }
    this.drawn.packets = -1;
  }

  drawBubbles(label, top, height, color) {
    const cols = this.model.frames.columns;
    if (!cols) return super.drawBubbles(label, top, height, color);
    const ctx = this.ctx;
    const slice = this.model.slice;
    const errors = this.model.frames.errors;
    let most = 1;
    for (const n of cols) most = Math.max(most, n);
    for (let c = 0; c < cols.length; c++) {
      if (!cols[c]) continue;
      const x0 = this.view.x(slice.from + (c * (slice.to - slice.from)) / slice.cols);
      ctx.globalAlpha = 0.25 + 0.6 * Math.sqrt(cols[c] / most);
      ctx.fillStyle = errors[c] ? "#cf222e" : color;
      ctx.fillRect(x0, top + 2, Math.max(1, this.view.width / cols.length), height - 4);
      this.drawn.frameColumns++;
    }
    ctx.globalAlpha = 1;
  }

  drawSelection() {
    const sel = this.page.selectedFrame;
    if (!sel) return;
    const x0 = this.view.x(sel.start);
    const x1 = Math.max(this.view.x(sel.end), x0 + 2);
    const ctx = this.ctx;
    ctx.fillStyle = "rgba(255, 196, 0, 0.16)";
    ctx.fillRect(x0, AXIS, x1 - x0, this.cssHeight - AXIS);
  }

  drawCursors() {
    const ctx = this.ctx;
    ctx.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
    this.page.cursors.forEach((s, k) => {
      if (s === null) return;
      const x = Math.round(this.view.x(s)) + 0.5;
      if (x < GUTTER || x > this.cssWidth) return;
      ctx.strokeStyle = k === 0 ? "#0550ae" : "#8250df";
      ctx.setLineDash([4, 3]);
      ctx.beginPath();
      ctx.moveTo(x, AXIS);
      ctx.lineTo(x, this.cssHeight);
      ctx.stroke();
      ctx.setLineDash([]);
      ctx.fillStyle = ctx.strokeStyle;
      ctx.font = FONT;
      ctx.fillText(k === 0 ? "A" : "B", x + 3, AXIS + 12);
    });
  }
}
