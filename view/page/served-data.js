// The served page's data: requests to the server (the token travels in the cookie that
// the page's own address set), and the answer for a range made into a model of the shape
// that the painter draws (model.js), holding only what lies in that range.

async function apiGet(path, params) {
  const query = new URLSearchParams(params || {}).toString();
  const response = await fetch(path + (query ? "?" + query : ""), { credentials: "same-origin", cache: "no-store" });
  const body = await response.json();
  if (!response.ok) throw new Error(body.error || `${path}: ${response.status}`);
  return body;
}

// A model of one range: per line its transitions (a column that toggles more than the
// server sent is drawn busy, from made-up transitions inside it), markers, and the frames
// and packets of the range with their texts. frames.index[i] is frame i's number.
function sliceModel(status, slice) {
  const spp = (slice.to - slice.from) / slice.cols;
  const meta = { rate: status.rate, trigger: status.trigger, first: status.first, samples: Math.max(1, status.samples), decimals: status.decimals };
  const lines = status.lines.map((l, k) => {
    const got = slice.lines[k] || {};
    let edges = [];
    if (got.edges) edges = got.edges;
    else if (got.columns) {
      for (let c = 0; c < got.columns.length; c++) {
        const code = got.columns.charCodeAt(c) - 48;
        if (code < 2) {
          const next = c + 1 < got.columns.length ? (got.columns.charCodeAt(c + 1) - 48) & 1 : code & 1;
          if (next !== (code & 1)) edges.push(slice.from + (c + 0.99) * spp);
          continue;
        }
        const from = code & 1;
        const next = c + 1 < got.columns.length ? (got.columns.charCodeAt(c + 1) - 48) & 1 : from;
        const base = slice.from + c * spp;
        if (next !== from) edges.push(base + 0.25 * spp, base + 0.5 * spp, base + 0.75 * spp);
        else edges.push(base + 0.33 * spp, base + 0.66 * spp);
      }
    }
    const markers = got.markers && got.markers.length
      ? { samples: Float64Array.from(got.markers, (m) => m[0]), types: Uint8Array.from(got.markers, (m) => m[1]) }
      : l.label === "CLOCK" ? { samples: new Float64Array(0), types: new Uint8Array(0) } : null;
    return { label: l.label, inUse: l.index !== undefined, name: l.name, index: l.index, initial: got.initial || 0, edges: Float64Array.from(edges), markers, columns: got.columns || null };
  });
  const f = slice.frames;
  const count = f.start ? f.start.length : 0;
  const start = Float64Array.from(f.start || []);
  const end = Float64Array.from(f.end || []);
  const reach = new Float64Array(count);
  let far = 0;
  for (let i = 0; i < count; i++) reach[i] = far = Math.max(far, end[i]);
  const labels = status.lines.filter((l) => (l.label === "MOSI" || l.label === "MISO") && l.index !== undefined).map((l) => l.label);
  const frames = {
    count, start, end, reach,
    flags: Uint8Array.from(f.flags || []),
    index: Float64Array.from({ length: count }, (_, i) => f.first + i),
    bubbles: labels.map((label) => ({ line: label, texts: Uint32Array.from((f.bubbles || {})[label] || []) })),
    columns: f.columns || null,
    errors: f.errors || null,
  };
  const p = slice.packets;
  const packets = p.dense
    ? { count: 0, dense: true, start: new Float64Array(0), end: new Float64Array(0), reach: new Float64Array(0), ids: [] }
    : { count: p.ids.length, dense: false, ids: p.ids, start: Float64Array.from(p.start), end: Float64Array.from(p.end), reach: Float64Array.from(p.end) };
  return { meta, lines, frames, packets, texts: f.texts || [], Samples: Float64Array, slice };
}
