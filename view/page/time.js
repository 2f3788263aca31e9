// The host's time texts: (sample - trigger) / rate seconds with `decimals` places, rounded
// to the nearest, halves away from zero, in integer arithmetic, as the host writes them.
// At 16 MHz with 8 places and the trigger at 0, sample 412 reads "0.00002575".
//
// timeText(sample) gives the text of a sample; unitsText(units) that of a whole number of
// 10^-decimals s (the axis counts in those); scale is 10^decimals. Where every step stays
// below 2^53 (16 MHz with 8 places does), timeText works in exact integer Numbers, several
// times faster than BigInt: a search reads the times of a million frames.

// floor(a / b) of integers a >= 0 and b > 0, a + 2b below 2^53.
function floorDiv(a, b) {
  let q = Math.floor(a / b);
  if (q * b > a) q -= 1;
  else if ((q + 1) * b <= a) q += 1;
  return q;
}

function makeTimeText(meta) {
  const rate = BigInt(meta.rate);
  const scale = 10n ** BigInt(meta.decimals);
  const trigger = BigInt(meta.trigger);
  const rateN = meta.rate;
  const scaleN = Number(scale);
  const exact = rateN > 0 && rateN * (scaleN * 2 + 8) <= Number.MAX_SAFE_INTEGER;
  function unitsText(units) {
    const negative = units < 0n;
    const u = negative ? -units : units;
    const whole = (u / scale).toString();
    const fraction = meta.decimals > 0 ? "." + (u % scale).toString().padStart(meta.decimals, "0") : "";
    return (negative ? "-" : "") + whole + fraction;
  }
  function wholeAndFraction(whole, fraction, negative) {
    const sign = negative && (whole > 0 || fraction > 0) ? "-" : "";
    const places = meta.decimals > 0 ? "." + String(fraction).padStart(meta.decimals, "0") : "";
    return sign + whole + places;
  }
  function timeText(sample) {
    if (meta.rate === 0) return "0";
    const s = Math.round(sample);
    if (exact && Number.isSafeInteger(s) && Math.abs(s - meta.trigger) <= 2 ** 52) {
      const negative = s < meta.trigger;
      const distance = negative ? meta.trigger - s : s - meta.trigger;
      let whole = floorDiv(distance, rateN);
      let fraction = floorDiv((distance - whole * rateN) * scaleN * 2 + rateN, 2 * rateN);
      if (fraction === scaleN) {
        whole += 1;
        fraction = 0;
      }
      return wholeAndFraction(whole, fraction, negative);
    }
    const big = BigInt(s);
    const negative = big < trigger;
    const distance = negative ? trigger - big : big - trigger;
    const units = (distance * scale * 2n + rate) / (2n * rate);
    return unitsText(negative ? -units : units);
  }
  return { timeText, unitsText, scale: scaleN };
}
