// The model: the data embedded in the page read into sorted typed arrays, and the questions
// the rest of the page asks of them (the frame at a sample, the packet of a frame, the frame
// of a transcript line).
//
// Data: a JSON object (#view-data) and a blob (#view-blob): parts in base64, separated by
// commas, each deflated, holding varint segments named {p: part, o: offset, n: bytes,
// c: count}, such as {"p": 1, "o": 152, "n": 691, "c": 674} for the 674 edges of a clock
// line. Sample numbers are kept in sorted typed arrays, so that every drawing step finds
// what is visible by binary search.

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

async function loadModel(dataText, blobText) {
  const meta = JSON.parse(dataText);
  const blob = await Promise.all(blobText.split(",").map((part) => inflate(base64Bytes(part))));
  return buildModel(meta, blob);
}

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

function readSigned(parts, seg, ArrayType) {
  const raw = readSegment(parts, seg, Float64Array, false);
  const out = new ArrayType(seg.c);
  for (let i = 0; i < raw.length; i++) out[i] = raw[i] % 2 === 0 ? raw[i] / 2 : -(raw[i] + 1) / 2;
  return out;
}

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
  model.frames = readFrames(blob, meta.frames, Samples);
  model.packets = readPackets(blob, meta.packets, model.frames, Samples);
  model.transcript = meta.transcript ? readTranscript(blob, meta.transcript) : null;
  return model;
}

function readFrames(blob, f, Samples) {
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
  const bubbles = f.bubbles.map((b) => ({ line: b.line, texts: readSegment(blob, b.texts, Uint32Array, false) }));
  return {
    count: f.count,
    start,
    end,
    reach,
    flags: readSegment(blob, f.flags, Uint8Array, false),
    table: readTable(blob, f.table, bubbles),
    bubbles,
  };
}

// A packet runs from its first frame's start to the furthest end reached by its last frame.
function readPackets(blob, segs, frames, Samples) {
  const first = readSegment(blob, segs.first, Float64Array, true);
  const size = readSegment(blob, segs.size, Float64Array, false);
  const start = new Samples(first.length);
  const end = new Samples(first.length);
  const reach = new Samples(first.length);
  let far = 0;
  for (let p = 0; p < first.length; p++) {
    start[p] = frames.start[first[p]];
    end[p] = frames.reach[first[p] + size[p]];
    far = Math.max(far, end[p]);
    reach[p] = far;
  }
  return { count: first.length, first, size, start, end, reach };
}

// Table lines are stored as 0, "the one last seen with the same bubble texts", or their
// index + 1.
function readTable(parts, seg, bubbles) {
  const coded = readSegment(parts, seg, Uint32Array, false);
  const predict = bubbles.length > 0 && bubbles.length <= 2;
  const seen = new Map();
  for (let i = 0; i < coded.length; i++) {
    if (!predict) {
      coded[i] -= 1;
      continue;
    }
    const key = bubbles[0].texts[i] * 4294967296 + (bubbles.length === 2 ? bubbles[1].texts[i] : 0);
    if (coded[i] === 0) coded[i] = seen.get(key);
    else {
      coded[i] -= 1;
      seen.set(key, coded[i]);
    }
  }
  return coded;
}

// The transcript as one text and the offsets of its lines, so that a million lines cost
// no million strings. The export begins each line with a line feed; the empty text before
// the first one is no line.
function readTranscript(parts, seg) {
  const text = new TextDecoder().decode(parts[seg.p].subarray(seg.o, seg.o + seg.n));
  const starts = text.startsWith("\n") || text.length === 0 ? [] : [0];
  for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) starts.push(at + 1);
  if (starts.length > 0 && starts[starts.length - 1] === text.length) starts.pop();
  const offsets = new Float64Array(starts);
  return {
    length: offsets.length,
    text,
    offsets,
    // Where line r ends: before the line feed that ends it, or at the end of the text.
    end(r) {
      return r + 1 < offsets.length ? offsets[r + 1] - 1 : text.length;
    },
    line(r) {
      return text.slice(offsets[r], this.end(r)).replace(/\r$/, "").replace(/\n$/, "");
    },
  };
}

// The packet holding frame i, or -1.
function packetOf(model, i) {
  const p = upperBound(model.packets.first, i) - 1;
  if (p < 0 || i > model.packets.first[p] + model.packets.size[p]) return -1;
  return p;
}

// A frame's line in the table: the last of the plug-in's table texts.
function tableText(model, i) {
  const texts = model.texts[model.frames.table[i]] || [];
  return texts.length ? texts[texts.length - 1] : "";
}

// The frame whose span holds the sample, or -1.
function frameAt(model, sample) {
  const f = model.frames;
  const i = upperBound(f.start, sample) - 1;
  return i >= 0 && f.end[i] >= sample ? i : -1;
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
