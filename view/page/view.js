// The view page: draws the decoded capture from the data embedded in the page.
//
// Data: a JSON object (#view-data) and a blob (#view-blob): parts in base64, separated by
// commas, each deflated, holding varint segments named {p: part, o: offset, n: bytes,
// c: count}. Sample numbers are kept in sorted
// typed arrays; every drawing step finds what is visible by binary search, and what is too
// dense for one pixel column is summarised (busy lines as bars, frames and markers as
// density), so the page stays smooth with millions of frames.
//
// For tests and tools the page exposes window.__view (an API) and window.__viewState (a
// summary of what was drawn last), and window.__viewReady, a promise of the first drawing.
"use strict";

(function () {
  const GUTTER = 112; // width of the line labels, CSS pixels
  const AXIS = 30; // height of the time axis
  const ROW = 22; // height of a table row
  const MAX_SPACE = 4000000; // largest scroll height used for the table
  const LINE_COLORS = { MOSI: "#0969da", MISO: "#8250df", CLOCK: "#1a7f37", ENABLE: "#bc4c00" };
  const MARKER_GLYPHS = { 3: "error", 4: "up", 5: "down" };
  const FONT = '12px "DejaVu Sans", system-ui, sans-serif';
  const MONO = '11px "DejaVu Sans Mono", ui-monospace, monospace';

  const $ = (id) => document.getElementById(id);

  // ---- decoding the embedded data ----

  function base64Bytes(text) {
    const binary = atob(text.replace(/\s+/g, ""));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  async function inflate(bytes) {
    if (typeof DecompressionStream === "undefined") {
      throw new Error("this browser cannot unpack the page's data (no DecompressionStream)");
    }
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // Reads a segment of varints; `steps` adds each zig-zag step to the previous value.
  function readSegment(parts, seg, ArrayType, steps) {
    const blob = parts[seg.p];
    const out = new ArrayType(seg.c);
    let p = seg.o;
    let acc = 0;
    for (let i = 0; i < seg.c; i++) {
      let v = 0;
      let mul = 1;
      let b;
      do {
        b = blob[p++];
        v += (b & 127) * mul;
        mul *= 128;
      } while (b & 128);
      if (steps) {
        acc += v % 2 === 0 ? v / 2 : -(v + 1) / 2;
        out[i] = acc;
      } else {
        out[i] = v;
      }
    }
    return out;
  }

  function readSigned(blob, seg, ArrayType) {
    const raw = readSegment(blob, seg, Float64Array, false);
    const out = new ArrayType(seg.c);
    for (let i = 0; i < raw.length; i++) out[i] = raw[i] % 2 === 0 ? raw[i] / 2 : -(raw[i] + 1) / 2;
    return out;
  }

  // ---- sorted arrays ----

  // First index whose value is >= x.
  function lowerBound(a, x, lo = 0, hi = a.length) {
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (a[mid] < x) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }
  // First index whose value is > x.
  function upperBound(a, x, lo = 0, hi = a.length) {
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (a[mid] <= x) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  // ---- the model: everything the drawing reads ----

  function buildModel(meta, blob) {
    const Samples = meta.samples < 4294967295 ? Uint32Array : Float64Array;
    const model = { meta, texts: meta.texts, Samples };
    model.lines = meta.lines.map((line) => ({
      label: line.label,
      inUse: line.edges !== undefined,
      name: line.name,
      index: line.index,
      initial: line.initial || 0,
      edges: line.edges ? readSegment(blob, line.edges, Samples, true) : new Samples(0),
      markers: null,
    }));
    for (const m of meta.markers) {
      const line = model.lines.find((l) => l.label === m.line);
      if (!line) continue;
      line.markers = {
        samples: readSegment(blob, m.samples, Samples, true),
        types: readSegment(blob, m.types, Uint8Array, false),
      };
    }
    const f = meta.frames;
    const start = readSegment(blob, f.start, Samples, true);
    const length = readSigned(blob, f.length, Float64Array);
    const end = new Samples(f.count);
    const reach = new Samples(f.count); // the largest end so far: frames may overlap
    let far = 0;
    for (let i = 0; i < f.count; i++) {
      end[i] = start[i] + length[i];
      far = Math.max(far, end[i]);
      reach[i] = far;
    }
    model.frames = {
      count: f.count,
      start,
      end,
      reach,
      flags: readSegment(blob, f.flags, Uint8Array, false),
      table: readTable(blob, f),
      bubbles: f.bubbles.map((b) => ({ line: b.line, texts: readSegment(blob, b.texts, Uint32Array, false) })),
    };
    const first = readSegment(blob, meta.packets.first, Float64Array, true);
    const size = readSegment(blob, meta.packets.size, Float64Array, false);
    const pStart = new Samples(first.length);
    const pEnd = new Samples(first.length);
    const pReach = new Samples(first.length);
    far = 0;
    for (let p = 0; p < first.length; p++) {
      pStart[p] = start[first[p]];
      pEnd[p] = reach[first[p] + size[p]];
      far = Math.max(far, pEnd[p]);
      pReach[p] = far;
    }
    model.packets = { count: first.length, first, size, start: pStart, end: pEnd, reach: pReach };
    model.transcript = meta.transcript ? readTranscript(blob, meta.transcript) : null;
    return model;
  }

  // Table lines are stored as 0, "the one last seen with the same bubble texts", or their
  // index + 1.
  function readTable(parts, f) {
    const coded = readSegment(parts, f.table, Uint32Array, false);
    const bubbles = f.bubbles.map((b) => readSegment(parts, b.texts, Uint32Array, false));
    const predict = bubbles.length > 0 && bubbles.length <= 2;
    const seen = new Map();
    for (let i = 0; i < coded.length; i++) {
      if (!predict) {
        coded[i] -= 1;
        continue;
      }
      const key = bubbles[0][i] * 4294967296 + (bubbles.length === 2 ? bubbles[1][i] : 0);
      if (coded[i] === 0) coded[i] = seen.get(key);
      else {
        coded[i] -= 1;
        seen.set(key, coded[i]);
      }
    }
    return coded;
  }

  // The transcript as one text and the offsets of its lines, so that a million lines cost
  // no million strings.
  function readTranscript(parts, seg) {
    const text = new TextDecoder().decode(parts[seg.p].subarray(seg.o, seg.o + seg.n));
    const starts = [0];
    for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) starts.push(at + 1);
    if (starts[starts.length - 1] === text.length) starts.pop();
    const offsets = new Float64Array(starts);
    return {
      length: offsets.length,
      line(r) {
        const end = r + 1 < offsets.length ? offsets[r + 1] - 1 : text.length;
        return text.slice(offsets[r], end).replace(/\r$/, "").replace(/\n$/, "");
      },
    };
  }

  // The packet holding frame i, or -1.
  function packetOf(model, i) {
    const p = upperBound(model.packets.first, i) - 1;
    if (p < 0 || i > model.packets.first[p] + model.packets.size[p]) return -1;
    return p;
  }

  // ---- the host's time texts ----

  // (sample - trigger) / rate seconds with `decimals` places, rounded to the nearest, halves
  // away from zero, in integer arithmetic, as the host writes it.
  function makeTimeText(meta) {
    const rate = BigInt(meta.rate);
    const scale = 10n ** BigInt(meta.decimals);
    const trigger = BigInt(meta.trigger);
    function unitsText(units) {
      const negative = units < 0n;
      const u = negative ? -units : units;
      const whole = (u / scale).toString();
      const fraction = meta.decimals > 0 ? "." + (u % scale).toString().padStart(meta.decimals, "0") : "";
      return (negative ? "-" : "") + whole + fraction;
    }
    function timeText(sample) {
      if (meta.rate === 0) return "0";
      const s = BigInt(Math.round(sample));
      const negative = s < trigger;
      const distance = negative ? trigger - s : s - trigger;
      const units = (distance * scale * 2n + rate) / (2n * rate);
      return unitsText(negative ? -units : units);
    }
    return { timeText, unitsText, scale: Number(scale) };
  }

  // ---- the view: what part of the capture is shown ----

  class View {
    constructor(model, time) {
      this.model = model;
      this.time = time;
      this.width = 800; // drawing width in CSS pixels (without the gutter)
      this.start = 0;
      this.spp = 1; // samples per pixel
      this.selected = -1;
      this.hoverSample = null;
    }
    get total() {
      return Math.max(1, this.model.meta.samples);
    }
    get end() {
      return this.start + this.spp * this.width;
    }
    fit() {
      this.spp = this.total / this.width;
      this.start = 0;
    }
    clamp() {
      const minSpp = 1 / 64; // at most 64 pixels a sample
      const maxSpp = (this.total * 1.2) / this.width;
      this.spp = Math.min(Math.max(this.spp, minSpp), maxSpp);
      const span = this.spp * this.width;
      const margin = span * 0.1;
      this.start = Math.min(Math.max(this.start, -margin), this.total - span + margin);
      if (span > this.total) this.start = (this.total - span) / 2;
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

  // ---- drawing ----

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

  class Painter {
    constructor(canvas, model, view, time) {
      this.canvas = canvas;
      this.ctx = canvas.getContext("2d");
      this.model = model;
      this.view = view;
      this.time = time;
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
      this.drawn = { edges: 0, busyColumns: 0, markers: 0, markerColumns: 0, bubbles: 0, bubbleTexts: [], frameColumns: 0, packets: 0 };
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
      this.drawAxis();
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
        ctx.fillStyle = i % 2 === 0 ? "rgba(9, 105, 218, 0.07)" : "rgba(26, 127, 55, 0.07)";
        ctx.fillRect(x0, top, x1 - x0, bottom - top);
        ctx.fillStyle = i % 2 === 0 ? "rgba(9, 105, 218, 0.35)" : "rgba(26, 127, 55, 0.35)";
        ctx.fillRect(x0, top, 1, bottom - top);
        const label = "packet " + i;
        if (x1 - x0 > this.textWidth(label) + 8) {
          ctx.fillStyle = "#57606a";
          ctx.fillText(label, Math.max(x0, GUTTER) + 4, top + 3);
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

    drawAxis() {
      const ctx = this.ctx;
      const v = this.view;
      const meta = this.model.meta;
      ctx.fillStyle = "#f6f8fa";
      ctx.fillRect(GUTTER, 0, this.cssWidth - GUTTER, AXIS);
      ctx.strokeStyle = "#d0d7de";
      ctx.beginPath();
      ctx.moveTo(GUTTER, AXIS - 0.5);
      ctx.lineTo(this.cssWidth, AXIS - 0.5);
      ctx.stroke();
      if (meta.rate === 0) return;
      // Ticks at round times in the units of the host's time texts (10^-decimals s).
      const unitsPerSample = this.time.scale / meta.rate;
      const unitsPerPixel = v.spp * unitsPerSample;
      const step = niceStep(unitsPerPixel * 110);
      const u0 = Math.ceil(((v.start - meta.trigger) * unitsPerSample) / step) * step;
      const u1 = (v.end - meta.trigger) * unitsPerSample;
      ctx.font = MONO;
      ctx.textBaseline = "top";
      ctx.fillStyle = "#57606a";
      for (let u = u0; u <= u1; u += step) {
        const x = Math.round(v.x(meta.trigger + u / unitsPerSample));
        ctx.fillStyle = "rgba(87, 96, 106, 0.12)";
        ctx.fillRect(x, AXIS, 1, this.cssHeight - AXIS);
        ctx.fillStyle = "#57606a";
        ctx.fillRect(x, AXIS - 7, 1, 7);
        ctx.fillText(this.time.unitsText(BigInt(Math.round(u))), x + 3, 6);
      }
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
      ctx.textBaseline = "alphabetic";
      ctx.font = '10px "DejaVu Sans", system-ui, sans-serif';
      ctx.fillStyle = "#57606a";
      ctx.fillText("seconds", 10, 19);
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

  function tint(color) {
    const n = parseInt(color.slice(1), 16);
    const mix = (c) => Math.round(c + (255 - c) * 0.86);
    return `rgb(${mix(n >> 16)}, ${mix((n >> 8) & 255)}, ${mix(n & 255)})`;
  }

  // 1, 2 or 5 times a power of ten, at least `minimum` and at least 1.
  function niceStep(minimum) {
    let step = 1;
    while (step < minimum) {
      if (step * 2 >= minimum) return step * 2;
      if (step * 5 >= minimum) return step * 5;
      step *= 10;
    }
    return step;
  }

  // ---- the overview strip: the whole capture and where the view is ----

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
        const next = lowerBound(f.start, (c + 1) * spp, idx);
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

    draw() {
      const ctx = this.canvas.getContext("2d");
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.drawImage(this.bars, 0, 0);
      ctx.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
      const spp = this.view.total / (this.w - GUTTER);
      const x0 = GUTTER + this.view.start / spp;
      const width = Math.max(2, (this.view.end - this.view.start) / spp);
      ctx.fillStyle = "rgba(9, 105, 218, 0.14)";
      ctx.fillRect(x0, 1, width, this.h - 2);
      ctx.strokeStyle = "#0969da";
      ctx.strokeRect(x0 + 0.5, 1.5, width - 1, this.h - 3);
    }
  }

  // ---- the lists: frames and transcript, drawing only the rows in sight ----

  class Lists {
    constructor(model, time, onPick, onChange) {
      this.model = model;
      this.time = time;
      this.onPick = onPick;
      this.onChange = onChange;
      this.tab = "frames";
      this.box = $("list");
      this.space = $("list-space");
      this.rows = $("list-rows");
      this.head = $("list-head");
      this.picked = { frames: -1, transcript: -1 }; // the selected row of each list
      this.rendered = 0;
      this.first = 0;
      this.box.addEventListener("scroll", () => {
        this.render();
        this.onChange();
      });
      this.rows.addEventListener("click", (e) => {
        const row = e.target.closest(".row");
        if (row) this.pick(Number(row.dataset.row));
      });
      const tabs = document.querySelectorAll("#tabs button");
      for (const b of tabs) {
        if (b.dataset.tab === "transcript" && !model.transcript) b.hidden = true;
        b.addEventListener("click", () => this.setTab(b.dataset.tab));
      }
      this.updateTabs();
    }
    count() {
      return this.tab === "frames" ? this.model.frames.count : this.model.transcript.length;
    }
    updateTabs() {
      for (const b of document.querySelectorAll("#tabs button")) {
        b.classList.toggle("on", b.dataset.tab === this.tab);
        const n = b.dataset.tab === "frames" ? this.model.frames.count : (this.model.transcript || []).length;
        b.textContent = (b.dataset.tab === "frames" ? "Frames" : "Transcript") + " (" + n.toLocaleString("en") + ")";
      }
      this.head.className = this.tab === "transcript" ? "transcript" : "";
      this.head.innerHTML =
        this.tab === "frames"
          ? '<span class="num">Frame</span><span class="num">Packet</span><span>Start (s)</span><span>Text</span>'
          : '<span class="num">Line</span><span>Register transcript</span>';
      this.space.style.height = Math.min(this.count() * ROW, MAX_SPACE) + "px";
    }
    setTab(tab) {
      if (tab === this.tab || (tab === "transcript" && !this.model.transcript)) return;
      this.tab = tab;
      this.box.scrollTop = 0;
      this.updateTabs();
      this.render();
      this.onChange();
    }
    get selectedRow() {
      return this.picked[this.tab];
    }
    set selectedRow(r) {
      this.picked[this.tab] = r;
    }
    visibleRows() {
      return Math.max(1, Math.ceil(this.box.clientHeight / ROW));
    }
    // The first row in sight, and its offset, for tables taller than the scroll space.
    placement() {
      const total = this.count();
      const visible = this.visibleRows();
      const space = Math.min(total * ROW, MAX_SPACE);
      const room = Math.max(1, space - this.box.clientHeight);
      if (total * ROW <= MAX_SPACE) {
        const first = Math.floor(this.box.scrollTop / ROW);
        return { first, top: first * ROW };
      }
      const first = Math.floor((this.box.scrollTop / room) * Math.max(0, total - visible + 1));
      return { first: Math.min(first, Math.max(0, total - visible)), top: this.box.scrollTop };
    }
    scrollToRow(r) {
      const total = this.count();
      const visible = this.visibleRows();
      const { first } = this.placement();
      if (r >= first && r < first + visible - 1) return;
      if (total * ROW <= MAX_SPACE) {
        this.box.scrollTop = Math.max(0, r * ROW - this.box.clientHeight / 2);
      } else {
        const room = Math.max(1, MAX_SPACE - this.box.clientHeight);
        const target = Math.max(0, r - Math.floor(visible / 2));
        this.box.scrollTop = (target / Math.max(1, total - visible + 1)) * room;
      }
    }
    render() {
      const total = this.count();
      const { first, top } = this.placement();
      const n = Math.min(this.visibleRows() + 1, Math.max(0, total - first));
      const html = [];
      for (let r = first; r < first + n; r++) html.push(this.tab === "frames" ? this.frameRow(r) : this.transcriptRow(r));
      this.rows.style.top = top + "px";
      this.rows.innerHTML = html.join("");
      this.first = first;
      this.rendered = n;
    }
    frameRow(i) {
      const f = this.model.frames;
      const texts = this.model.texts[f.table[i]] || [];
      const text = texts.length ? texts[texts.length - 1] : "";
      const packet = packetOf(this.model, i);
      const cls = "row" + (f.flags[i] & 1 ? " error" : "") + (i === this.selectedRow ? " selected" : "");
      return (
        `<div class="${cls}" data-row="${i}" data-frame="${i}">` +
        `<span class="num">${i}</span><span class="num">${packet < 0 ? "" : packet}</span>` +
        `<span>${this.time.timeText(f.start[i])}</span><span>${escapeHtml(text)}` +
        `${f.flags[i] & 1 ? " · error" : ""}</span></div>`
      );
    }
    transcriptRow(r) {
      const cls = "row transcript" + (r === this.selectedRow ? " selected" : "");
      const line = escapeHtml(this.model.transcript.line(r));
      return `<div class="${cls}" data-row="${r}"><span class="num">${r + 1}</span><span title="${line}">${line}</span></div>`;
    }
    pick(r) {
      this.selectedRow = r;
      if (this.tab === "frames") this.onPick(r);
      else {
        const frame = transcriptFrame(this.model, this.model.transcript.line(r));
        if (frame >= 0) this.onPick(frame, true);
      }
      this.render();
    }
    showFrame(i) {
      this.picked.frames = i;
      if (this.tab !== "frames") return;
      this.scrollToRow(i);
      this.render();
    }
  }

  function escapeHtml(text) {
    return text.replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
  }

  // The frame at which a transcript line's access starts: the line gives its time.
  function transcriptFrame(model, line) {
    const m = /^\[[^\]]*\]\s+(-?)(\d+)(?:\.(\d+))?/.exec(line || "");
    if (!m) return -1;
    const meta = model.meta;
    const digits = (m[3] || "").padEnd(meta.decimals, "0").slice(0, meta.decimals);
    const units = BigInt(m[2] + digits) * (m[1] ? -1n : 1n);
    const scale = 10n ** BigInt(meta.decimals);
    const sample = Number((units * BigInt(meta.rate)) / scale) + meta.trigger;
    const f = model.frames;
    const i = lowerBound(f.start, sample - meta.rate / Number(scale));
    return Math.min(i, f.count - 1);
  }

  // ---- putting it together ----

  async function main() {
    const t0 = performance.now();
    const meta = JSON.parse($("view-data").textContent);
    const blob = await Promise.all($("view-blob").textContent.split(",").map((part) => inflate(base64Bytes(part))));
    const model = buildModel(meta, blob);
    const time = makeTimeText(meta);
    const view = new View(model, time);
    const canvas = $("wave");
    const overviewCanvas = $("overview");
    const overview = new Overview(overviewCanvas, model, view);
    const painter = new Painter(canvas, model, view, time);
    const loadMs = performance.now() - t0;
    let lastDrawn = null;
    let pending = false;

    const lists = new Lists(model, time, (i, fromTranscript) => goToFrame(i, fromTranscript), () => requestRender());

    $("facts").textContent = [
      `${formatRate(meta.rate)}`,
      `${meta.samples.toLocaleString("en")} samples (${time.timeText(meta.samples + meta.trigger)} s)`,
      `${model.frames.count.toLocaleString("en")} frames`,
      `${model.packets.count.toLocaleString("en")} packets`,
      `numbers in ${({ hex: "hexadecimal", dec: "decimal", bin: "binary", ascii: "ASCII", asciihex: "ASCII and hex" })[meta.base] || meta.base}`,
    ].join(" · ");

    function render() {
      pending = false;
      const t0 = performance.now();
      lastDrawn = painter.draw();
      overview.draw();
      status();
      lastDrawn.ms = performance.now() - t0;
      publish();
      return lastDrawn;
    }
    function requestRender() {
      if (!pending) {
        pending = true;
        requestAnimationFrame(render);
      }
    }
    function status() {
      const parts = [`view ${time.timeText(Math.max(0, view.start))} – ${time.timeText(Math.max(0, view.end))} s`];
      if (view.hoverSample !== null) {
        parts.unshift(`cursor ${time.timeText(view.hoverSample)} s (sample ${Math.round(view.hoverSample)})`);
        const f = model.frames;
        const i = frameAt(view.hoverSample);
        if (i >= 0) {
          const t = model.texts[f.table[i]] || [];
          parts.push(`frame ${i}: ${t[t.length - 1] || ""}${f.flags[i] & 1 ? " · error" : ""}`);
        }
      }
      $("status").textContent = parts.join("   ·   ");
    }
    function frameAt(sample) {
      const f = model.frames;
      const i = upperBound(f.start, sample) - 1;
      return i >= 0 && f.end[i] >= sample ? i : -1;
    }
    function goToFrame(i, keepSelectionInList) {
      if (i < 0 || i >= model.frames.count) return;
      const f = model.frames;
      const len = Math.max(1, f.end[i] - f.start[i]);
      const span = Math.max(len * 10, 64);
      const mid = (f.start[i] + f.end[i]) / 2;
      view.show(mid - span / 2, mid + span / 2);
      view.selected = i;
      if (!keepSelectionInList) lists.showFrame(i);
      else lists.picked.frames = i;
      requestRender();
    }
    function publish() {
      const markers = { total: 0, byType: {} };
      for (const l of model.lines) {
        if (!l.markers) continue;
        markers.total += l.markers.samples.length;
        for (const t of l.markers.types) markers.byType[t] = (markers.byType[t] || 0) + 1;
      }
      window.__viewState = {
        ready: true,
        loadMs,
        lines: model.lines.map((l) => ({ label: l.label, inUse: l.inUse, name: l.name || null, edges: l.edges.length })),
        markers,
        frames: model.frames.count,
        errorFrames: model.frames.flags.reduce((n, x) => n + (x & 1), 0),
        packets: model.packets.count,
        transcriptLines: model.transcript ? model.transcript.length : null,
        view: { start: view.start, end: view.end, spp: view.spp, width: view.width },
        selected: view.selected,
        drawn: lastDrawn,
        table: { tab: lists.tab, first: lists.first, rendered: lists.rendered, total: lists.count() },
      };
    }

    // Mouse: wheel zooms around the pointer (shift or a sideways wheel pans), drag pans,
    // a click on a bubble selects its frame.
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
        requestRender();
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
      requestRender();
    });
    window.addEventListener("mouseup", (e) => {
      if (!drag) return;
      const clicked = !drag.moved;
      drag = null;
      canvas.classList.remove("dragging");
      if (clicked && e.target === canvas) {
        const i = frameAt(view.start + (e.offsetX - GUTTER) * view.spp);
        if (i >= 0) {
          view.selected = i;
          lists.showFrame(i);
          requestRender();
        }
      }
    });
    canvas.addEventListener("mouseleave", () => {
      view.hoverSample = null;
      requestRender();
    });
    function overviewJump(e) {
      const r = overviewCanvas.getBoundingClientRect();
      const s = ((e.clientX - r.left - GUTTER) / (r.width - GUTTER)) * view.total;
      view.start = s - (view.spp * view.width) / 2;
      view.clamp();
      requestRender();
    }
    let overviewDrag = false;
    overviewCanvas.addEventListener("mousedown", (e) => {
      overviewDrag = true;
      overviewJump(e);
    });
    window.addEventListener("mousemove", (e) => overviewDrag && overviewJump(e));
    window.addEventListener("mouseup", () => (overviewDrag = false));

    // Keyboard: + and - zoom, arrows pan (in the list: up and down pick the next row), 0 fits.
    document.addEventListener("keydown", (e) => {
      if (e.ctrlKey || e.metaKey || e.altKey) return;
      const inList = document.activeElement === lists.box;
      const step = view.width / 8;
      if (e.key === "+" || e.key === "=") view.zoomAt(1 / 1.5, view.width / 2);
      else if (e.key === "-" || e.key === "_") view.zoomAt(1.5, view.width / 2);
      else if (e.key === "ArrowLeft") view.pan(-step);
      else if (e.key === "ArrowRight") view.pan(step);
      else if (e.key === "0" || e.key === "f") view.fit();
      else if (e.key === "Home") view.start = 0;
      else if (e.key === "End") view.start = view.total - view.width * view.spp;
      else if (inList && (e.key === "ArrowDown" || e.key === "ArrowUp")) {
        const r = Math.min(Math.max(lists.selectedRow + (e.key === "ArrowDown" ? 1 : -1), 0), lists.count() - 1);
        lists.scrollToRow(r);
        lists.pick(r);
      } else return;
      e.preventDefault();
      view.clamp();
      requestRender();
    });
    $("zoom-in").addEventListener("click", () => (view.zoomAt(1 / 1.5, view.width / 2), requestRender()));
    $("zoom-out").addEventListener("click", () => (view.zoomAt(1.5, view.width / 2), requestRender()));
    $("zoom-fit").addEventListener("click", () => (view.fit(), view.clamp(), requestRender()));
    window.addEventListener("resize", () => {
      const spanStart = view.start;
      const span = view.spp * view.width;
      painter.resize();
      overview.resize();
      view.spp = span / view.width;
      view.start = spanStart;
      view.clamp();
      lists.render();
      requestRender();
    });

    painter.resize();
    overview.resize();
    view.fit();
    view.clamp();
    lists.render();
    render();

    // For tests and tools.
    window.__view = {
      render,
      goToFrame,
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
        const factor = Math.pow((view.width / 8 / view.total), 1 / steps);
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

  function formatRate(rate) {
    if (rate >= 1e6) return `${rate / 1e6} MHz`;
    if (rate >= 1e3) return `${rate / 1e3} kHz`;
    return `${rate} Hz`;
  }

  window.__viewReady = main().catch((error) => {
    const box = $("message");
    box.hidden = false;
    box.textContent = "The page could not draw the decode: " + error.message;
    window.__viewState = { ready: false, error: String(error.message) };
    throw error;
  });
})();
