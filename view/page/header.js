// The bar's facts about the capture, after its name, such as
// "16 MHz · 30,079 samples (0.00187994 s) · 41 frames · 16 packets · numbers in hexadecimal".

const BASE_NAMES = { hex: "hexadecimal", dec: "decimal", bin: "binary", ascii: "ASCII", asciihex: "ASCII and hex" };

function showFacts(element, model, time) {
  const meta = model.meta;
  element.textContent = [
    `${formatRate(meta.rate)}`,
    `${meta.samples.toLocaleString("en")} samples (${time.timeText(meta.samples + meta.trigger)} s)`,
    `${model.frames.count.toLocaleString("en")} frames`,
    `${model.packets.count.toLocaleString("en")} packets`,
    `numbers in ${BASE_NAMES[meta.base] || meta.base}`,
  ].join(" · ");
}

function formatRate(rate) {
  if (rate >= 1e6) return `${rate / 1e6} MHz`;
  if (rate >= 1e3) return `${rate / 1e3} kHz`;
  return `${rate} Hz`;
}
