// The bar's facts about the capture: its name and frame count in the heading, such as
// "reader-session.sr · 41 frames", and after them
// "16 MHz · 30,079 samples (0.00187994 s) · 16 packets · numbers in hexadecimal"; for a
// window of the capture "samples 6,400 to 8,000 (0.00040000 to 0.00050006 s)" instead.

const BASE_NAMES = { hex: "hexadecimal", dec: "decimal", bin: "binary", ascii: "ASCII", asciihex: "ASCII and hex" };

function showHeader(model, time) {
  const meta = model.meta;
  const first = meta.first || 0; // where a window of the capture begins
  const name = meta.title || "";
  $("title").textContent = name;
  $("frame-count").textContent = (name ? " · " : "") + counted(model.frames.count, "frame", "frames");
  $("facts").textContent = [
    `${formatRate(meta.rate)}`,
    first > 0
      ? `samples ${first.toLocaleString("en")} to ${(meta.samples - 1).toLocaleString("en")} (${time.timeText(first)} to ${time.timeText(meta.samples)} s)`
      : `${meta.samples.toLocaleString("en")} samples (${time.timeText(meta.samples + meta.trigger)} s)`,
    counted(model.packets.count, "packet", "packets"),
    `numbers in ${BASE_NAMES[meta.base] || meta.base}`,
  ].join(" · ");
}

function counted(n, one, many) {
  return `${n.toLocaleString("en")} ${n === 1 ? one : many}`;
}

function formatRate(rate) {
  if (rate >= 1e6) return `${rate / 1e6} MHz`;
  if (rate >= 1e3) return `${rate / 1e3} kHz`;
  return `${rate} Hz`;
}
