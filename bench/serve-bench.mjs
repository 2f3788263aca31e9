// Measures `quobe-spi serve` as the page uses it, in Debian's chromium (headless, driven by
// puppeteer-core from tests/serve/browser/node_modules, `npm ci` there):
//   - the first drawing: from the server's start to the page's first draw;
//   - every request the page makes while it is zoomed from the whole capture down to single
//     samples and panned at each zoom, while the decode runs and after it is done (the
//     browser's resource timing of each request): count, 50th/99th percentile, max;
//   - the tab's JavaScript heap at the end, the server's peak resident memory (VmHWM) when
//     the decode is done and at the end;
//   - live: serve reading a VCD from a pipe fed at a steady rate, the time from a piece's
//     bytes written to its new frames on screen (median, max).
// Prints one table; exits non-zero only on errors, never on a figure.
//   node bench/serve-bench.mjs --bin build/default/bin/quobe-spi --capture FILE.sr \
//     --clock CLK --mosi MOSI --miso MISO --enable CS [--chromium PATH] [--no-live]
import { spawn, execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const require = createRequire(join(root, "tests/serve/browser/package.json"));

function readArgs(argv) {
  const args = { lines: [], live: true, chromium: process.env.QUOBE_CHROMIUM || "/usr/bin/chromium" };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    if (a === "--bin") args.bin = value();
    else if (a === "--capture") args.capture = value();
    else if (a === "--chromium") args.chromium = value();
    else if (a === "--no-live") args.live = false;
    else if (["--clock", "--mosi", "--miso", "--enable"].includes(a)) args.lines.push(a, value());
    else throw new Error(`unknown argument ${a}`);
  }
  if (!args.bin || !args.capture) throw new Error("give --bin QUOBE-SPI and --capture FILE");
  if (!args.lines.includes("--clock")) throw new Error("give the lines: --clock CH (--mosi, --miso, --enable)");
  return args;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function quantile(sorted, q) {
  if (!sorted.length) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1))];
}

function summary(values) {
  const s = [...values].sort((a, b) => a - b);
  return { n: s.length, p50: quantile(s, 0.5), p99: quantile(s, 0.99), max: s.length ? s[s.length - 1] : NaN };
}

// The process's memory figures in KiB, from /proc (none once it has ended).
function memoryOf(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/status`, "utf8");
    const kib = (name) => Number((new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(text) || [])[1]);
    return { hwm: kib("VmHWM"), rss: kib("VmRSS") };
  } catch {
    return null;
  }
}

// Starts serve; resolves to the process, its address and when it printed it.
function serve(bin, args, stdio = "ignore") {
  const child = spawn(bin, ["serve", ...args, "--quiet"], { stdio: [stdio, "pipe", "inherit"] });
  const started = performance.now();
  const address = new Promise((resolvePromise, reject) => {
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      if (out.includes("\n")) resolvePromise({ url: out.split("\n")[0].trim(), at: performance.now() });
    });
    child.on("exit", (code) => reject(new Error(`serve ended with ${code} before it printed its address`)));
  });
  return { child, started, address };
}

async function stop(child, signals = 1) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((r) => child.once("exit", r));
  for (let k = 0; k < signals; k++) {
    child.kill("SIGTERM");
    if (k + 1 < signals) await sleep(300);
  }
  await ended;
}

async function status(url) {
  const u = new URL(url);
  const answer = await fetch(`${u.origin}/api/status?token=${u.searchParams.get("token")}`);
  if (!answer.ok) throw new Error(`/api/status answered ${answer.status}`);
  return answer.json();
}

async function openPage(browser, url) {
  const page = await browser.newPage();
  // Every request of the page is kept for its timing.
  await page.evaluateOnNewDocument(() => performance.setResourceTimingBufferSize(1_000_000));
  await page.goto(url);
  await page.evaluate(() => window.__serveReady);
  await page.waitForFunction(() => window.__serveState && window.__serveState.ready, { polling: 5 });
  return page;
}

// The page's requests to the API since the last call, as [path, milliseconds, start].
async function takeRequests(page) {
  return page.evaluate(() => {
    const got = performance.getEntriesByType("resource")
      .filter((e) => e.name.includes("/api/"))
      .map((e) => [new URL(e.name).pathname, e.responseEnd - e.startTime, e.startTime + performance.timeOrigin]);
    performance.clearResourceTimings();
    return got;
  });
}

// Zooms from the whole capture down to single samples, a factor of four a step, and pans
// at each zoom; the requests of each zoom are gathered under its samples per pixel.
async function sweep(page, samples, first, byLevel, phaseOf) {
  const width = await page.evaluate(() => window.__serveState.view.width);
  let spp = samples / width;
  for (let level = 0; spp >= 0.1; level++, spp /= 4) {
    const span = spp * width;
    // A different place at each zoom, spread over the capture.
    const mid = first + ((0.37 + 0.29 * level) % 1) * samples;
    const a = Math.max(first, Math.min(first + samples - span, mid - span / 2));
    await page.evaluate((x, y) => window.__serve.show(x, y), a, a + span);
    await page.evaluate(() => window.__serve.settled());
    for (const px of [width / 2, width / 2, -width / 3]) {
      await page.evaluate((d) => window.__serve.pan(d), px);
      await page.evaluate(() => window.__serve.settled());
    }
    // While the capture is read its length grows: a zoom is its step from the whole.
    for (const [, ms, at] of await takeRequests(page)) {
      const entry = (byLevel[`${phaseOf(at)}|${level}`] ||= { spp, ms: [] });
      entry.spp = spp;
      entry.ms.push(ms);
    }
  }
}

async function measureFile(browser, args, rows) {
  const { child, started, address } = serve(args.bin, [args.capture, ...args.lines]);
  let peak = { during: null, after: null };
  const watch = setInterval(() => {
    const m = memoryOf(child.pid);
    if (m) peak.now = m;
  }, 100);
  try {
    const { url, at: printed } = await address;
    rows.push(["address printed after start", "ms", (printed - started).toFixed(0)]);
    const page = await openPage(browser, url);
    rows.push(["first draw after start", "ms", (performance.now() - started).toFixed(0)]);
    let s = await status(url);
    // A request belongs to the decode's time when it began before the decode was seen done.
    let doneAt = s.done ? 0 : Infinity;
    const watchDone = (async () => {
      while (doneAt === Infinity) {
        const t = Date.now();
        s = await status(url);
        if (s.done) {
          doneAt = t;
          peak.during = memoryOf(child.pid);
          rows.push(["decode done after start", "ms", (performance.now() - started).toFixed(0)]);
        } else await sleep(100);
      }
    })();
    const byLevel = {};
    const phaseOf = (at) => (at < doneAt ? "during" : "after");
    const samples = Math.max(1, s.samples);
    // While the decode runs: sweeps until it is done (at least one); then one after.
    do {
      await sweep(page, (await status(url)).samples || samples, s.first, byLevel, phaseOf);
    } while (doneAt === Infinity);
    await watchDone;
    s = await status(url);
    await sweep(page, s.samples, s.first, byLevel, phaseOf);
    const order = (key) => (key.startsWith("during") ? 0 : 1000) + Number(key.split("|")[1]);
    for (const key of Object.keys(byLevel).sort((a, b) => order(a) - order(b))) {
      const { spp, ms } = byLevel[key];
      const f = summary(ms);
      const [phase, level] = key.split("|");
      const shown = spp >= 1 ? `${Math.round(spp)}` : spp.toFixed(2);
      rows.push([`requests ${phase} decode, zoom ${level.padStart(2)} (${shown} samples/px)`, "ms",
        `n=${f.n} p50=${f.p50.toFixed(1)} p99=${f.p99.toFixed(1)} max=${f.max.toFixed(1)}`]);
    }
    const cdp = await page.createCDPSession();
    const heap = await cdp.send("Runtime.getHeapUsage");
    const perfMemory = await page.evaluate(() => (performance.memory ? performance.memory.usedJSHeapSize : null));
    rows.push(["tab's JS heap at the end (used / total)", "MiB",
      `${(heap.usedSize / 1048576).toFixed(1)} / ${(heap.totalSize / 1048576).toFixed(1)}` +
      (perfMemory ? ` (performance.memory ${(perfMemory / 1048576).toFixed(1)})` : "")]);
    peak.after = memoryOf(child.pid);
    if (peak.during) rows.push(["server VmHWM when the decode was done", "MiB", (peak.during.hwm / 1024).toFixed(0)]);
    rows.push(["server VmHWM at the end (VmRSS)", "MiB", `${(peak.after.hwm / 1024).toFixed(0)} (${(peak.after.rss / 1024).toFixed(0)})`]);
    rows.push(["frames, samples", "", `${s.frames}, ${s.samples}`]);
    await page.close();
  } finally {
    clearInterval(watch);
    await stop(child);
  }
}

// A VCD from the simulator written to serve's standard input a piece at a time, at a
// steady pace; for each piece, the time until the page shows more frames than before it.
async function measureLive(browser, args, rows) {
  const vcd = execFileSync(args.bin, ["simulate", "-o", "/dev/stdout", "--format", "vcd", "--samples", "4000000", "--quiet"],
    { maxBuffer: 1 << 30 });
  const pieces = 20;
  const head = Math.floor(vcd.length / 10);
  const piece = Math.floor((vcd.length - head) / pieces);
  const { child, address } = serve(args.bin, ["-", "--clock", "CLOCK", "--mosi", "MOSI", "--miso", "MISO", "--enable", "ENABLE"], "pipe");
  child.stdin.on("error", () => {});
  child.stdin.write(vcd.subarray(0, head));
  const latencies = [];
  try {
    const { url } = await address;
    const page = await openPage(browser, url);
    await page.evaluate(() => window.__serve.settled());
    for (let k = 0; k < pieces; k++) {
      const tick = performance.now();
      const before = await page.evaluate(() => window.__serveState.status.frames);
      const written = performance.now();
      child.stdin.write(vcd.subarray(head + k * piece, k + 1 === pieces ? vcd.length : head + (k + 1) * piece));
      await page.waitForFunction((n) => {
        const s = window.__serveState;
        return s.status.frames > n && s.frames.count + s.frames.columns > 0;
      }, { polling: 2, timeout: 20000 }, before);
      latencies.push(performance.now() - written);
      // A piece every 250 ms.
      await sleep(Math.max(0, 250 - (performance.now() - tick)));
    }
    const f = summary(latencies);
    rows.push([`live: bytes written to new frames drawn (${pieces} pieces of ${(piece / 1024).toFixed(0)} KiB, one per 250 ms)`, "ms",
      `p50=${f.p50.toFixed(0)} max=${f.max.toFixed(0)}`]);
    await page.close();
  } finally {
    child.stdin.end();
    await stop(child, 2);
  }
}

async function main() {
  const args = readArgs(process.argv.slice(2));
  const puppeteer = require("puppeteer-core");
  const profile = mkdtempSync(join(tmpdir(), "qs-bench-chromium-"));
  const flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--enable-precise-memory-info", `--user-data-dir=${profile}`, "--window-size=1280,900"];
  if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: args.chromium, headless: true, args: flags, defaultViewport: { width: 1280, height: 900 } });
  const rows = [];
  try {
    await measureFile(browser, args, rows);
    if (args.live) await measureLive(browser, args, rows);
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
  const width = Math.max(...rows.map((r) => r[0].length));
  console.log(`serve-bench ${args.capture} (${new Date().toISOString().slice(0, 16)}Z)`);
  for (const [what, unit, value] of rows) console.log(`${what.padEnd(width)}  ${unit.padEnd(3)}  ${value}`);
}

main().catch((error) => {
  console.error("serve-bench: " + (error && error.message ? error.message : error));
  process.exit(1);
});
