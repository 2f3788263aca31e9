// The time axis above the lanes: ticks at round times in the units of the host's time
// texts (10^-decimals s), 1, 2 or 5 times a power of ten and at least 110 pixels apart, each
// with its time text and a faint line down through the lanes; the name of the unit stands
// in the gutter beside it.

const AXIS = 30; // height of the time axis, CSS pixels

class Axis {
  constructor(meta, time) {
    this.meta = meta;
    this.time = time;
  }

  // On a canvas of width by height CSS pixels, right of the gutter.
  draw(ctx, view, width, height) {
    const meta = this.meta;
    ctx.fillStyle = "#f6f8fa";
    ctx.fillRect(GUTTER, 0, width - GUTTER, AXIS);
    ctx.strokeStyle = "#d0d7de";
    ctx.beginPath();
    ctx.moveTo(GUTTER, AXIS - 0.5);
    ctx.lineTo(width, AXIS - 0.5);
    ctx.stroke();
    if (meta.rate === 0) return;
    const unitsPerSample = this.time.scale / meta.rate;
    const unitsPerPixel = view.spp * unitsPerSample;
    const step = niceStep(unitsPerPixel * 110);
    const u0 = Math.ceil(((view.start - meta.trigger) * unitsPerSample) / step) * step;
    const u1 = (view.end - meta.trigger) * unitsPerSample;
    ctx.font = MONO;
    ctx.textBaseline = "top";
    ctx.fillStyle = "#57606a";
    for (let u = u0; u <= u1; u += step) {
      const x = Math.round(view.x(meta.trigger + u / unitsPerSample));
      ctx.fillStyle = "rgba(87, 96, 106, 0.12)";
      ctx.fillRect(x, AXIS, 1, height - AXIS);
      ctx.fillStyle = "#57606a";
      ctx.fillRect(x, AXIS - 7, 1, 7);
      ctx.fillText(this.time.unitsText(BigInt(Math.round(u))), x + 3, 6);
    }
  }

  drawUnit(ctx) {
    ctx.textBaseline = "alphabetic";
    ctx.font = '10px "DejaVu Sans", system-ui, sans-serif';
    ctx.fillStyle = "#57606a";
    ctx.fillText("seconds", 10, 19);
  }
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
