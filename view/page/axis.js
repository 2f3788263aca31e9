// The time axis above the lanes: ticks at round times from the trigger, 1, 2 or 5 times a
// power of ten and far enough apart for their labels, each with a faint line down through
// the lanes. The labels are in the unit that the span in view suggests: the largest of s,
// ms, µs and ns of which the span holds at least one, so that zooming in on a 1.9 ms
// capture reads "0", "0.2 ms", "0.4 ms" ..., then "1200 µs", "1210 µs" ..., then
// "1200.10 µs" or "1200100 ns". The step stands in the gutter beside the axis.
//
// Ticks are whole numbers of the host's time units (10^-decimals s, the finest the host's
// time texts tell), so a label is the tick's exact time with its decimal point moved.

const AXIS = 30; // height of the time axis, CSS pixels
const TICK_SPACING = 110; // least distance between ticks, CSS pixels

// Each unit with its power of ten below the second.
const TIME_UNITS = [
  { name: "s", digits: 0 },
  { name: "ms", digits: 3 },
  { name: "µs", digits: 6 },
  { name: "ns", digits: 9 },
];

class Axis {
  constructor(meta, time) {
    this.meta = meta;
    this.time = time;
    this.drawn = null;
  }

  // On a canvas of width by height CSS pixels, right of the gutter. Returns what it drew:
  // {unit, step, ticks: [{x, text}]}.
  draw(ctx, view, width, height) {
    const meta = this.meta;
    ctx.fillStyle = "#f6f8fa";
    ctx.fillRect(GUTTER, 0, width - GUTTER, AXIS);
    ctx.strokeStyle = "#d0d7de";
    ctx.beginPath();
    ctx.moveTo(GUTTER, AXIS - 0.5);
    ctx.lineTo(width, AXIS - 0.5);
    ctx.stroke();
    this.drawn = { unit: null, step: null, ticks: [] };
    if (meta.rate === 0) return this.drawn;
    const unitsPerSample = this.time.scale / meta.rate;
    const unitsPerPixel = view.spp * unitsPerSample;
    const unit = spanUnit((view.spp * view.width) / meta.rate);
    ctx.font = MONO;
    // The step leaves room for the widest label in view, the one furthest from the trigger.
    let step = niceStep(unitsPerPixel * TICK_SPACING);
    const far = Math.max(Math.abs(view.start - meta.trigger), Math.abs(view.end - meta.trigger)) * unitsPerSample;
    const room = ctx.measureText(this.tickText(Math.ceil(far / step) * step, step, unit)).width + 24;
    if (room > step / unitsPerPixel) step = niceStep(unitsPerPixel * room);
    const u0 = Math.ceil(((view.start - meta.trigger) * unitsPerSample) / step) * step;
    const u1 = (view.end - meta.trigger) * unitsPerSample;
    ctx.textBaseline = "top";
    for (let u = u0; u <= u1; u += step) {
      const x = Math.round(view.x(meta.trigger + u / unitsPerSample));
      const text = this.tickText(u, step, unit);
      ctx.fillStyle = "rgba(87, 96, 106, 0.12)";
      ctx.fillRect(x, AXIS, 1, height - AXIS);
      ctx.fillStyle = "#57606a";
      ctx.fillRect(x, AXIS - 7, 1, 7);
      ctx.fillText(text, x + 3, 6);
      this.drawn.ticks.push({ x, text });
    }
    this.drawn.unit = unit.name;
    this.drawn.step = this.tickText(step, step, unit);
    return this.drawn;
  }

  // The label of a tick `units` host units from the trigger, with the places its step needs:
  // at 8 decimals, 120000 units with a step of 20000 in ms read "1.2 ms".
  tickText(units, step, unit) {
    const u = Math.round(units);
    if (u === 0) return "0";
    const places = this.meta.decimals - unit.digits; // places of a host unit in this unit
    let digits = String(Math.abs(u));
    if (places <= 0) digits += "0".repeat(-places);
    let text = digits;
    if (places > 0) {
      const padded = digits.padStart(places + 1, "0");
      const point = padded.length - places;
      const shown = Math.max(0, places - trailingZeros(step));
      text = padded.slice(0, point) + (shown > 0 ? "." + padded.slice(point, point + shown) : "");
    }
    return (u < 0 ? "-" : "") + text + " " + unit.name;
  }

  drawUnit(ctx) {
    ctx.textBaseline = "alphabetic";
    ctx.font = '10px "DejaVu Sans", system-ui, sans-serif';
    ctx.fillStyle = "#57606a";
    ctx.fillText(this.drawn && this.drawn.step ? "step " + this.drawn.step : "time", 10, 19);
  }
}

// The largest unit of which the span (in seconds) holds at least one; ns below that.
function spanUnit(seconds) {
  for (const unit of TIME_UNITS) {
    if (seconds * 10 ** unit.digits >= 1) return unit;
  }
  return TIME_UNITS[TIME_UNITS.length - 1];
}

function trailingZeros(n) {
  let zeros = 0;
  for (let m = Math.round(n); m > 0 && m % 10 === 0; m /= 10) zeros++;
  return zeros;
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
