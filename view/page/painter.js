// The painter: the wave canvas, one lane per line under the time axis, each with its
// label in the gutter. A lane draws the line's level, the analyzer's markers above it and,
// on a data line, each frame as a bubble below it with the longest of the plug-in's texts
// that fits. Packets are shaded in alternating tints across all lanes, the selected frame
// in amber, the pointer's sample as a red line. What is too dense for one pixel column is
// summarised: busy lines as bars, frames as a density strip, markers as ticks.
//
// draw() returns what it drew (counts of edges, bubbles, summarised columns, the axis's
// ticks, ...), which the page publishes for tests.

const LINE_COLORS = { MOSI: "#0969da", MISO: "#8250df", CLOCK: "#1a7f37", ENABLE: "#bc4c00" };
const MARKER_GLYPHS = { 3: "error", 4: "up", 5: "down" };
const FONT = '12px "DejaVu Sans", system-ui, sans-serif';
const MONO = '11px "DejaVu Sans Mono", ui-monospace, monospace';

class Painter {
  constructor(canvas, model, view, time) {
    this.canvas = canvas;
    this.ctx = canvas.getContext("2d");
    this.model = model;
    this.view = view;
    this.axis = new Axis(model.meta, time);
    this.widthCache = new Map();
    this.drawn = null;
  }

  resize() {
    const rect = this.canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    this.cssWidth = Math.max(200, Math.floor(rect.width));
    this.cssHeight = Math.max(150, Math.floor(rect.height));
    this.canvas.width = Math.floor(this.cssWidth * ratio);
    this.canvas.height = Math.floor(this.cssHeight * ratio);
    this.ratio = ratio;
    this.view.width = this.cssWidth - GUTTER;
    this.lanes = laneLayout(this.model, this.cssHeight);
  }

  textWidth(text) {
    let w = this.widthCache.get(text);
    if (w === undefined) {
      w = this.ctx.measureText(text).width;
      if (this.widthCache.size < 100000) this.widthCache.set(text, w);
    }
    return w;
  }

  draw() {
    const ctx = this.ctx;
    const t0 = performance.now();
    this.drawn = { edges: 0, busyColumns: 0, markers: 0, markerColumns: 0, bubbles: 0, bubbleTexts: [], frameColumns: 0, packets: 0, packetLabels: [] };
    ctx.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
    ctx.fillStyle = "#ffffff";
    ctx.fillRect(0, 0, this.cssWidth, this.cssHeight);
    ctx.save();
    ctx.beginPath();
    ctx.rect(GUTTER, 0, this.cssWidth - GUTTER, this.cssHeight);
    ctx.clip();
    this.drawPackets();
    this.drawSelection();
    for (const lane of this.lanes) this.drawLane(lane);
    this.drawn.axis = this.axis.draw(ctx, this.view, this.cssWidth, this.cssHeight);
    this.drawCursor();
    ctx.restore();
    this.drawLabels();
    this.drawn.ms = performance.now() - t0;
    return this.drawn;
  }

  visibleRange() {
    const v = this.view;
    return [v.start - v.spp, v.end + v.spp];
  }

  drawPackets() {
    const ctx = this.ctx;
    const p = this.model.packets;
    const [s0, s1] = this.visibleRange();
    const a = lowerBound(p.reach, s0);
    const b = lowerBound(p.start, s1);
    const top = AXIS;
    const bottom = this.cssHeight;
    if (b - a > this.view.width / 2) {
      // Too many to tell apart: a tint wherever packets lie.
      ctx.fillStyle = "rgba(9, 105, 218, 0.07)";
      for (let c = 0; c < this.view.width; c++) {
        const cs = this.view.start + c * this.view.spp;
        const i = lowerBound(p.reach, cs);
        if (i < p.count && p.start[i] < cs + this.view.spp) ctx.fillRect(GUTTER + c, top, 1, bottom - top);
      }
      this.drawn.packets = b - a;
      return;
    }
    ctx.font = FONT;
    ctx.textBaseline = "top";
    for (let i = a; i < b; i++) {
      if (p.end[i] < s0) continue;
      const x0 = this.view.x(p.start[i]);
      const x1 = Math.max(this.view.x(p.end[i]), x0 + 1);
      // A model of part of the capture names its packets' ids; a whole one is in order.
      const id = p.ids ? p.ids[i] : i;
      ctx.fillStyle = id % 2 === 0 ? "rgba(9, 105, 218, 0.07)" : "rgba(26, 127, 55, 0.07)";
      ctx.fillRect(x0, top, x1 - x0, bottom - top);
      ctx.fillStyle = id % 2 === 0 ? "rgba(9, 105, 218, 0.35)" : "rgba(26, 127, 55, 0.35)";
      ctx.fillRect(x0, top, 1, bottom - top);
      const label = "packet " + id;
      if (x1 - x0 > this.textWidth(label) + 8) {
        ctx.fillStyle = "#57606a";
        ctx.fillText(label, Math.max(x0, GUTTER) + 4, top + 3);
        this.drawn.packetLabels.push(label);
      }
      this.drawn.packets++;
    }
  }

  drawSelection() {
    const i = this.view.selected;
    if (i < 0) return;
    const f = this.model.frames;
    const x0 = this.view.x(f.start[i]);
    const x1 = Math.max(this.view.x(f.end[i]), x0 + 2);
    const ctx = this.ctx;
    ctx.fillStyle = "rgba(255, 196, 0, 0.16)";
    ctx.fillRect(x0, AXIS, x1 - x0, this.cssHeight - AXIS);
    ctx.fillStyle = "rgba(191, 135, 0, 0.75)";
    ctx.fillRect(Math.round(x0) - 1, AXIS, 1, this.cssHeight - AXIS);
    ctx.fillRect(Math.round(x1), AXIS, 1, this.cssHeight - AXIS);
  }

  drawLane(lane) {
    const ctx = this.ctx;
    const line = lane.line;
    ctx.strokeStyle = "#eaeef2";
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.moveTo(GUTTER, lane.top + lane.height - 0.5);
    ctx.lineTo(this.cssWidth, lane.top + lane.height - 0.5);
    ctx.stroke();
    if (!line.inUse) {
      ctx.fillStyle = "#8c959f";
      ctx.font = FONT;
      ctx.textBaseline = "middle";
      ctx.fillText("not in use", GUTTER + 10, lane.top + lane.height / 2);
      return;
    }
    // The lane's content, centred: markers above the wave, bubbles below it.
    const waveHeight = Math.max(14, Math.min(32, lane.height * 0.3));
    const bubbleHeight = lane.bubbles ? Math.max(12, Math.min(22, lane.height * 0.3)) : 0;
    const markerRoom = line.markers ? 14 : 0;
    const content = markerRoom + waveHeight + (lane.bubbles ? 8 + bubbleHeight : 0);
    const waveTop = lane.top + Math.max(4, (lane.height - content) / 2) + markerRoom;
    this.drawWave(line, waveTop, waveHeight, LINE_COLORS[line.label] || "#24292f");
    if (line.markers) this.drawMarkers(line.markers, waveTop - 3);
    if (lane.bubbles) {
      this.drawBubbles(line.label, waveTop + waveHeight + 8, bubbleHeight, LINE_COLORS[line.label] || "#24292f");
    }
  }

  drawWave(line, top, height, color) {
    const ctx = this.ctx;
    const v = this.view;
    const edges = line.edges;
    const yHigh = top + 0.5;
    const yLow = top + height + 0.5;
    const levelAfter = (count) => (line.initial ^ (count & 1)) === 1;
    const [s0, s1] = this.visibleRange();
    const i0 = upperBound(edges, s0);
    const i1 = upperBound(edges, s1);
    ctx.strokeStyle = color;
    ctx.lineWidth = 1.5;
    if (i1 - i0 <= v.width * 1.5) {
      ctx.beginPath();
      let high = levelAfter(i0);
      ctx.moveTo(v.x(s0), high ? yHigh : yLow);
      for (let i = i0; i < i1; i++) {
        const x = v.x(edges[i]);
        ctx.lineTo(x, high ? yHigh : yLow);
        high = !high;
        ctx.lineTo(x, high ? yHigh : yLow);
      }
      ctx.lineTo(v.x(s1), high ? yHigh : yLow);
      ctx.stroke();
      this.drawn.edges += i1 - i0;
      return;
    }
    // More edges than pixels: a column with edges is drawn as a bar from low to high.
    ctx.beginPath();
    ctx.fillStyle = color;
    let idx = lowerBound(edges, v.start);
    for (let c = 0; c < v.width; c++) {
      const cs = v.start + (c + 1) * v.spp;
      const next = lowerBound(edges, cs, idx);
      const x = GUTTER + c;
      if (next > idx) {
        ctx.fillRect(x, yHigh, 1, yLow - yHigh);
        this.drawn.busyColumns++;
      } else {
        const y = levelAfter(idx) ? yHigh : yLow;
        ctx.moveTo(x, y);
        ctx.lineTo(x + 1, y);
      }
      idx = next;
    }
    ctx.stroke();
  }

  drawMarkers(markers, baseline) {
    const ctx = this.ctx;
    const v = this.view;
    const [s0, s1] = this.visibleRange();
    const a = lowerBound(markers.samples, s0);
    const b = upperBound(markers.samples, s1);
    if (b - a > v.width / 4) {
      // Dense: one tick per column that holds markers; red where an error marker lies.
      let idx = lowerBound(markers.samples, v.start);
      for (let c = 0; c < v.width; c++) {
        const next = lowerBound(markers.samples, v.start + (c + 1) * v.spp, idx);
        if (next > idx) {
          let error = false;
          for (let k = idx; k < next && k < idx + 64; k++) if (markers.types[k] === 3) error = true;
          ctx.fillStyle = error ? "#cf222e" : "#4b8f5c";
          ctx.fillRect(GUTTER + c, baseline - 9, 1, 8);
          this.drawn.markerColumns++;
        }
        idx = next;
      }
      return;
    }
    for (let i = a; i < b; i++) {
      this.drawGlyph(MARKER_GLYPHS[markers.types[i]] || "dot", v.x(markers.samples[i]), baseline);
      this.drawn.markers++;
    }
  }

  drawGlyph(kind, x, y) {
    const ctx = this.ctx;
    ctx.beginPath();
    if (kind === "up") {
      ctx.fillStyle = "#1a7f37";
      ctx.moveTo(x, y - 9);
      ctx.lineTo(x - 4, y - 2);
      ctx.lineTo(x + 4, y - 2);
    } else if (kind === "down") {
      ctx.fillStyle = "#1a7f37";
      ctx.moveTo(x, y - 2);
      ctx.lineTo(x - 4, y - 9);
      ctx.lineTo(x + 4, y - 9);
    } else if (kind === "error") {
      ctx.fillStyle = "#cf222e";
      ctx.rect(x - 4, y - 10, 8, 8);
    } else {
      ctx.fillStyle = "#57606a";
      ctx.arc(x, y - 5, 3, 0, Math.PI * 2);
    }
    ctx.fill();
  }

  drawBubbles(label, top, height, color) {
    const ctx = this.ctx;
    const v = this.view;
    const f = this.model.frames;
    const bubble = f.bubbles.find((b) => b.line === label);
    if (!bubble || height < 6) return;
    const [s0, s1] = this.visibleRange();
    const a = lowerBound(f.reach, s0);
    const b = lowerBound(f.start, s1);
    if (b - a > v.width / 3) {
      this.drawFrameDensity(top, height, color);
      return;
    }
    ctx.font = MONO;
    ctx.textBaseline = "middle";
    ctx.textAlign = "center";
    const mid = top + height / 2;
    for (let i = a; i < b; i++) {
      if (f.end[i] < s0) continue;
      const error = (f.flags[i] & 1) === 1;
      const x0 = v.x(f.start[i]);
      const x1 = Math.max(v.x(f.end[i]), x0 + 3);
      const r = Math.min(height / 2, (x1 - x0) / 2, 8);
      ctx.beginPath();
      ctx.moveTo(x0, mid);
      ctx.lineTo(x0 + r, top);
      ctx.lineTo(x1 - r, top);
      ctx.lineTo(x1, mid);
      ctx.lineTo(x1 - r, top + height);
      ctx.lineTo(x0 + r, top + height);
      ctx.closePath();
      ctx.fillStyle = error ? "#ffebe9" : tint(color);
      ctx.fill();
      ctx.strokeStyle = error ? "#cf222e" : color;
      ctx.lineWidth = 1;
      ctx.stroke();
      this.drawn.bubbles++;
      // The longest of the plug-in's texts that fits, as a host shows them.
      const texts = this.model.texts[bubble.texts[i]] || [];
      const room = Math.min(x1, GUTTER + v.width) - Math.max(x0, GUTTER) - 2 * r;
      let shown = null;
      for (const text of texts) {
        if (this.textWidth(text) <= room && (shown === null || text.length > shown.length)) shown = text;
      }
      if (shown !== null) {
        ctx.fillStyle = error ? "#a40e26" : "#1f2328";
        ctx.fillText(shown, (Math.max(x0, GUTTER) + Math.min(x1, GUTTER + v.width)) / 2, mid + 0.5);
        if (this.drawn.bubbleTexts.length < 200) this.drawn.bubbleTexts.push({ frame: i, line: label, text: shown });
      }
    }
    ctx.textAlign = "left";
  }

  // Frames too dense to draw one by one: a bar whose strength follows the frames per column.
  drawFrameDensity(top, height, color) {
    const ctx = this.ctx;
    const v = this.view;
    const f = this.model.frames;
    let idx = lowerBound(f.reach, v.start);
    const counts = new Float64Array(v.width);
    const errors = new Uint8Array(v.width);
    let most = 1;
    for (let c = 0; c < v.width; c++) {
      const next = lowerBound(f.start, v.start + (c + 1) * v.spp, idx);
      counts[c] = next - idx;
      for (let k = idx; k < next && k < idx + 32; k++) if (f.flags[k] & 1) errors[c] = 1;
      most = Math.max(most, counts[c]);
      idx = next;
    }
    ctx.fillStyle = color;
    for (let c = 0; c < v.width; c++) {
      if (counts[c] === 0) continue;
      ctx.globalAlpha = 0.25 + 0.6 * Math.sqrt(counts[c] / most);
      ctx.fillStyle = errors[c] ? "#cf222e" : color;
      ctx.fillRect(GUTTER + c, top + 2, 1, height - 4);
      this.drawn.frameColumns++;
    }
    ctx.globalAlpha = 1;
  }

  drawCursor() {
    const s = this.view.hoverSample;
    if (s === null) return;
    const x = Math.round(this.view.x(s)) + 0.5;
    this.ctx.strokeStyle = "rgba(207, 34, 46, 0.55)";
    this.ctx.lineWidth = 1;
    this.ctx.beginPath();
    this.ctx.moveTo(x, AXIS);
    this.ctx.lineTo(x, this.cssHeight);
    this.ctx.stroke();
  }

  drawLabels() {
    const ctx = this.ctx;
    ctx.fillStyle = "#f6f8fa";
    ctx.fillRect(0, 0, GUTTER, this.cssHeight);
    ctx.fillStyle = "#d0d7de";
    ctx.fillRect(GUTTER - 1, 0, 1, this.cssHeight);
    this.axis.drawUnit(ctx);
    ctx.textBaseline = "alphabetic";
    for (const lane of this.lanes) {
      const line = lane.line;
      ctx.font = 'bold 13px "DejaVu Sans", system-ui, sans-serif';
      ctx.fillStyle = line.inUse ? LINE_COLORS[line.label] || "#24292f" : "#8c959f";
      ctx.fillText(line.label, 12, lane.top + 22);
      ctx.font = '11px "DejaVu Sans", system-ui, sans-serif';
      ctx.fillStyle = "#656d76";
      const where = line.inUse ? `${line.name} (line ${line.index})` : "none";
      ctx.fillText(where.length > 16 ? where.slice(0, 15) + "…" : where, 12, lane.top + 38);
    }
  }
}

// Heights of the lanes: data lines get the most room, a line with markers a little more.
function laneLayout(model, height) {
  const lanes = [];
  const usable = height - AXIS - 6;
  const n = model.lines.length;
  const dataLabels = new Set(model.frames.bubbles.map((b) => b.line));
  const weights = model.lines.map((l) => (dataLabels.has(l.label) ? 1.5 : l.markers ? 1.25 : 1));
  const sum = weights.reduce((a, b) => a + b, 0);
  let y = AXIS + 4;
  for (let i = 0; i < n; i++) {
    const h = Math.max(40, Math.floor((usable * weights[i]) / sum));
    lanes.push({ line: model.lines[i], top: y, height: h, bubbles: dataLabels.has(model.lines[i].label) });
    y += h;
  }
  return lanes;
}

// The colour mixed most of the way to white, to fill a bubble of that line.
function tint(color) {
  const n = parseInt(color.slice(1), 16);
  const mix = (c) => Math.round(c + (255 - c) * 0.86);
  return `rgb(${mix(n >> 16)}, ${mix((n >> 8) & 255)}, ${mix(n & 255)})`;
}
