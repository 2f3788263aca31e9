// The view: which part of the capture is shown, as a first sample and samples per pixel,
// within the samples that the page holds (from meta.first, where a window begins, on),
// and where a sample lands on the wave canvas, right of the gutter of line labels. It also
// holds the selected frame and the sample under the pointer, which the drawing marks.

const GUTTER = 112; // width of the line labels, CSS pixels

class View {
  constructor(model) {
    this.model = model;
    this.width = 800; // drawing width in CSS pixels (without the gutter)
    this.start = 0;
    this.spp = 1; // samples per pixel
    this.selected = -1;
    this.hoverSample = null;
  }
  // The first sample that the page holds, and how many it holds from there.
  get first() {
    return this.model.meta.first || 0;
  }
  get total() {
    return Math.max(1, this.model.meta.samples - this.first);
  }
  get end() {
    return this.start + this.spp * this.width;
  }
  fit() {
    this.spp = this.total / this.width;
    this.start = this.first;
  }
  clamp() {
    const minSpp = 1 / 64; // at most 64 pixels a sample
    const maxSpp = (this.total * 1.2) / this.width;
    this.spp = Math.min(Math.max(this.spp, minSpp), maxSpp);
    const span = this.spp * this.width;
    const margin = span * 0.1;
    this.start = Math.min(Math.max(this.start, this.first - margin), this.first + this.total - span + margin);
    if (span > this.total) this.start = this.first + (this.total - span) / 2;
  }
  zoomAt(factor, x) {
    const anchor = this.start + x * this.spp;
    this.spp *= factor;
    this.clamp();
    this.start = anchor - x * this.spp;
    this.clamp();
  }
  pan(pixels) {
    this.start += pixels * this.spp;
    this.clamp();
  }
  show(s0, s1) {
    const span = Math.max(s1 - s0, 8);
    this.spp = span / this.width;
    this.clamp();
    this.start = (s0 + s1) / 2 - (this.spp * this.width) / 2;
    this.clamp();
  }
  x(sample) {
    return GUTTER + (sample - this.start) / this.spp;
  }
}
