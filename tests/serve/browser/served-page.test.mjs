// The served page in a real browser: Debian's chromium, headless, driven by puppeteer-core.
// Each test starts `quobe-spi serve` on a capture, loads the printed address, moves the
// page through its test hook (window.__serve) and checks what it drew and listed
// (window.__serveState) against the decode's own frames and transcript.
//   QUOBE_SPI=build/default/bin/quobe-spi QUOBE_SAMPLE=examples/reader-session.sr node --test
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";

const program = process.env.QUOBE_SPI;
const sample = process.env.QUOBE_SAMPLE;
const lines = ["--clock", "CLK", "--mosi", "MOSI", "--miso", "MISO", "--enable", "CS"];

// The decode's own frames (--json) and transcript, to hold the page to.
const frames = execFileSync(program, ["decode", sample, ...lines, "--json"], { encoding: "utf8" })
  .trim().split("\n").map((l) => JSON.parse(l));
const transcript = execFileSync(program, ["decode", sample, ...lines], { encoding: "utf8" })
  .split("\n").slice(1);

// Starts serve on `args`; resolves to the process and the address it printed.
function serve(args, stdin) {
  const child = spawn(program, ["serve", ...args], { stdio: [stdin ? "pipe" : "ignore", "pipe", "inherit"] });
  // Live input: the header comes first, and only then does serve print its address.
  if (stdin) child.stdin.write(stdin);
  return new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const line = out.split("\n")[0];
      if (out.includes("\n")) resolve({ child, url: line.trim() });
    });
    child.on("exit", (code) => reject(new Error("serve ended with " + code)));
  });
}

function stop(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) {
      resolve(child.exitCode);
      return;
    }
    child.removeAllListeners("exit");
    child.on("exit", (code) => resolve(code));
    child.kill("SIGTERM");
  });
}

let browser;
let profile;
before(async () => {
  profile = mkdtempSync(join(tmpdir(), "qs-chromium-"));
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`, "--window-size=1280,900"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  browser = await puppeteer.launch({ executablePath: process.env.QUOBE_CHROMIUM || "/usr/bin/chromium", headless: true, args, defaultViewport: { width: 1280, height: 900 } });
});
after(async () => {
  if (browser) await browser.close();
  rmSync(profile, { recursive: true, force: true });
});

async function open(url) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.evaluate(() => window.__serveReady);
  return page;
}
const settled = (page) => page.evaluate(() => window.__serve.settled());

test("the page draws the whole capture, then a frame's bubbles with the plug-in's texts", async () => {
  const { child, url } = await serve([sample, ...lines]);
  try {
    const page = await open(url);
    // The decode of a file is done quickly; wait for its status.
    await page.waitForFunction(() => window.__serveState && window.__serveState.status.done);
    let state = await settled(page);
    assert.equal(state.status.frames, frames.length);
    assert.equal(state.rows[0].cells[0], "0");
    assert.equal(Number(state.rows[0].cells[2]), frames[0].time);
    assert.equal(state.rows[0].cells[4], frames[0].mosi_hex);
    assert.equal(state.rows[0].cells[5], frames[0].miso_hex);
    // Every line in view is there, whole or per column.
    for (const line of state.lines) assert.ok(line.edges !== null || line.columns !== null, line.label);

    // Zoomed to frame 5: its bubble carries the plug-in's text, with MOSI's word in it.
    await page.evaluate(() => window.__serve.goToFrame(5));
    state = await settled(page);
    assert.equal(state.selected, 5);
    const f = frames[5];
    assert.ok(state.view.start <= f.start && state.view.end >= f.end);
    const texts = state.drawn.bubbleTexts.filter((t) => t.frame === 5);
    assert.ok(texts.length >= 1, JSON.stringify(state.drawn.bubbleTexts));
    assert.ok(texts.some((t) => t.text.includes(f.mosi_hex.slice(2))), JSON.stringify(texts));
    // The exact transitions are sent at this zoom, and lie in the range asked for.
    const clock = state.lines.find((l) => l.label === "CLOCK");
    assert.ok(clock.edges.length > 0);
    for (const e of clock.edges) assert.ok(e > state.slice.from && e <= state.slice.to);

    // Panned right by a screen: the frames drawn are those of the decode there.
    await page.evaluate(() => window.__serve.pan(window.__serveState.view.width));
    state = await settled(page);
    const shown = frames.filter((g) => g.end >= state.slice.from && g.start <= state.slice.to).map((g) => g.index);
    if (shown.length) assert.equal(state.frames.first, shown[0]);
    assert.equal(state.frames.count, shown.length);
    await page.close();
  } finally {
    assert.equal(await stop(child), 0);
  }
});

test("two cursors give the time and the clock edges between them", async () => {
  const { child, url } = await serve([sample, ...lines]);
  try {
    const page = await open(url);
    const f = frames[0];
    await page.evaluate((a, b) => Promise.all([window.__serve.setCursor(0, a), window.__serve.setCursor(1, b)]), f.start - 1, f.end);
    const state = await settled(page);
    assert.equal(state.cursorInfo.samples, f.end - f.start + 1);
    // An 8-bit word: 16 clock edges, from the frame's start to its end.
    assert.equal(state.cursorInfo.clockEdges, 16);
    await page.close();
  } finally {
    await stop(child);
  }
});

test("search runs on the server; the transcript's hits lead to their frames", async () => {
  const { child, url } = await serve([sample, ...lines]);
  try {
    const page = await open(url);
    await page.waitForFunction(() => window.__serveState && window.__serveState.status.done);
    await page.evaluate(() => window.__serve.search("0x8F"));
    let state = await settled(page);
    const want = frames.filter((g) => (g.mosi_hex + " " + g.miso_hex).toLowerCase().includes("0x8f")).map((g) => g.index);
    assert.ok(state.search.done);
    assert.equal(state.search.count, want.length);
    assert.deepEqual(state.search.hits, want);
    assert.equal(state.selected, want[0]);

    await page.evaluate(() => window.__serve.showTab("transcript"));
    await settled(page);
    await page.evaluate(() => window.__serve.search("Reset"));
    // On a busy machine the page may be quiet before the new search's rows are drawn: look
    // again until the transcript's rows are there.
    state = await settled(page);
    for (let tries = 0; tries < 100 && !(state.rows[0] && state.rows[0].text !== undefined); ++tries) {
      await new Promise((r) => setTimeout(r, 50));
      state = await settled(page);
    }
    const lineHits = transcript.map((l, i) => (l.toLowerCase().includes("reset") ? i : -1)).filter((i) => i >= 0);
    assert.equal(state.search.count, lineHits.length);
    assert.equal(state.rows[0].text, transcript[lineHits[0]]);
    // Its frame: the access's first frame, at the line's time.
    const time = transcript[lineHits[0]].slice(7, 25).trim();
    const frame = frames.find((g) => g.time.toFixed(8) === Number(time).toFixed(8));
    assert.equal(state.selected, frame.index);
    await page.close();
  } finally {
    await stop(child);
  }
});

test("a live pipe: the page fills and follows the end as the capture grows", async () => {
  const vcd = execFileSync(program, ["simulate", "-o", "/dev/stdout", "--format", "vcd", "--samples", "400000"], { maxBuffer: 1 << 28 });
  const { child, url } = await serve(["-", "--clock", "CLOCK", "--mosi", "MOSI", "--miso", "MISO", "--enable", "ENABLE"],
    vcd.subarray(0, Math.floor(vcd.length / 2)));
  try {
    const page = await open(url);
    let state = await settled(page);
    assert.equal(state.status.live, true);
    assert.equal(state.following, true);
    const before = state.status.samples;
    child.stdin.end(vcd.subarray(Math.floor(vcd.length / 2)));
    await page.waitForFunction((n) => window.__serveState.status.samples > n && window.__serveState.status.finished, {}, before);
    state = await settled(page);
    // Still following: the end of the capture is in view.
    assert.ok(state.view.end >= state.status.samples - state.view.spp * 2, JSON.stringify(state.view));
    // Scrolled back, it follows no more.
    await page.evaluate(() => window.__serve.show(0, 1000));
    state = await settled(page);
    assert.equal(state.following, false);
    // A pipe cannot be read again: no export, and the page says why.
    const exported = await page.evaluate(() => window.__serve.exportWindow("csv"));
    assert.equal(exported.ok, false);
    assert.equal(exported.status, 409);
    assert.match(await page.$eval("#message", (m) => m.textContent), /an export needs a capture file/);
    await page.close();
  } finally {
    // The first signal ends the capture, the second the program; the second is sent once
    // the first has been taken (two pending signals of a kind are one).
    child.kill("SIGTERM");
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await stop(child), 0);
  }
});

// decode's own bytes for a window, in the export's form.
function decodeWindow(from, to, format) {
  return execFileSync(program, ["decode", sample, ...lines, "--from", `@${from}`, "--to", `@${to}`, ...(format === "csv" ? ["--table"] : [])],
    { encoding: "utf8" });
}

test("Export downloads the window on screen as decode writes it", async () => {
  const { child, url } = await serve([sample, ...lines]);
  try {
    const page = await open(url);
    await page.waitForFunction(() => window.__serveState && window.__serveState.status.done);
    // From inside frame 5 to inside frame 12, and the whole capture.
    for (const [a, b] of [[frames[5].start + 3, frames[12].end - 3], [null, null]]) {
      if (a === null) await page.evaluate(() => window.__serve.fit());
      else await page.evaluate((x, y) => window.__serve.show(x, y), a, b);
      await settled(page);
      for (const format of ["csv", "transcript"]) {
        const got = await page.evaluate((f) => window.__serve.exportWindow(f), format);
        assert.equal(got.ok, true, JSON.stringify(got));
        assert.equal(got.name, `reader-session-${got.from}-${got.to}.${format === "csv" ? "csv" : "txt"}`);
        assert.equal(got.text, decodeWindow(got.from, got.to, format), `${format} ${got.from}-${got.to}`);
      }
    }
    await page.close();
  } finally {
    await stop(child);
  }
});

test("packets on the waves are labelled with their own ids", async () => {
  const { child, url } = await serve([sample, ...lines]);
  try {
    const page = await open(url);
    await page.waitForFunction(() => window.__serveState && window.__serveState.status.done);
    // Frames of late packets: the first packet on screen there is not packet 0.
    for (const f of [frames[frames.length - 1], frames[Math.floor(frames.length / 2)]].filter((g) => g.packet !== null)) {
      await page.evaluate((i) => window.__serve.goToFrame(i), f.index);
      const state = await settled(page);
      assert.ok(f.packet > 0);
      assert.ok(state.drawn.packetLabels.includes(`packet ${f.packet}`), `${f.index}: ${JSON.stringify(state.drawn.packetLabels)}`);
    }
    await page.close();
  } finally {
    await stop(child);
  }
});

test("a search begun with a switch of the list is the search of the list switched to", async () => {
  const lineHits = transcript.map((l, i) => (l.toLowerCase().includes("reset") ? i : -1)).filter((i) => i >= 0);
  const cases = [
    ["search, then the switch", () => { window.__serve.search("Reset"); window.__serve.showTab("transcript"); }],
    ["the switch, then search", () => { window.__serve.showTab("transcript"); window.__serve.search("Reset"); }],
  ];
  for (const [name, begin] of cases) {
    const { child, url } = await serve([sample, ...lines]);
    try {
      const page = await open(url);
      await page.waitForFunction(() => window.__serveState && window.__serveState.status.done);
      // The frames' search is answered late, after the transcript's.
      await page.setRequestInterception(true);
      page.on("request", (request) => {
        if (request.url().includes("/api/search?") && request.url().includes("list=frames")) setTimeout(() => request.continue(), 300);
        else request.continue();
      });
      await page.evaluate(begin);
      let state = await settled(page);
      for (let tries = 0; tries < 100 && !(state.search.done && state.rows[0] && state.rows[0].text !== undefined); ++tries) {
        await new Promise((r) => setTimeout(r, 50));
        state = await settled(page);
      }
      assert.equal(state.tab, "transcript", name);
      assert.equal(state.search.count, lineHits.length, name);
      assert.deepEqual(state.search.hits, lineHits.slice(0, 200), name);
      assert.equal(state.rows[0].text, transcript[lineHits[0]], name);
      await page.close();
    } finally {
      await stop(child);
    }
  }
});

test("a search over a long list shows its first hit while it goes on", async () => {
  const dir = mkdtempSync(join(tmpdir(), "qs-serve-long-"));
  try {
    // Some 1.8 million frames: the scan takes a good part of a second after its first hit.
    const capture = join(dir, "long.sr");
    execFileSync(program, ["simulate", "-o", capture, "--samples", "160000000", "--quiet"]);
    const { child, url } = await serve([capture, "--clock", "2", "--mosi", "0", "--miso", "1", "--enable", "3"]);
    try {
      const page = await open(url);
      await page.waitForFunction(() => window.__serveState && window.__serveState.status.done, { timeout: 120000 });
      // Frame 3's start time: a rare text, found at once.
      const row = (await page.evaluate(() => fetch("/api/frames?from=3&count=1").then((r) => r.json()))).frames[0];
      await page.evaluate((t) => { window.__serve.search(t); }, row.time);
      const seen = await (await page.waitForFunction(() => {
        const s = window.__serveState;
        return s.selected === 3 ? { done: s.search.done, hits: s.search.hits } : false;
      }, { polling: 1, timeout: 60000 })).jsonValue();
      assert.deepEqual(seen.hits, [3]);
      assert.equal(seen.done, false);
      // Once done, the hits begin with it (a later time may hold its digits too).
      const done = await (await page.waitForFunction(() => window.__serveState.search.done && window.__serveState.search, { timeout: 60000 })).jsonValue();
      assert.equal(done.hits[0], 3);
      assert.equal(done.count, done.hits.length);
      await page.close();
    } finally {
      await stop(child);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
