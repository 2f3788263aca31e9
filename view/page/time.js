// The host's time texts: (sample - trigger) / rate seconds with `decimals` places, rounded
// to the nearest, halves away from zero, in integer arithmetic, as the host writes them.
// At 16 MHz with 8 places and the trigger at 0, sample 412 reads "0.00002575".
//
// timeText(sample) gives the text of a sample; unitsText(units) that of a whole number of
// 10^-decimals s (the axis counts in those); scale is 10^decimals.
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
