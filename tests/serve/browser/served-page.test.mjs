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
    await page.close();
  } finally {
    // The first signal ends the capture, the second the program; the second is sent once
    // the first has been taken (two pending signals of a kind are one).
    child.kill("SIGTERM");
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await stop(child), 0);
  }
});
