// The search over the lists: case-insensitive, on every text a row shows (a frame's number,
// packet, start time and table text with " · error" on error frames; a transcript line's
// text). Typing searches after a short pause; each list then shows only its matches, the
// first match of the list in view is picked, and next and previous step through the
// matches, around the end. "3 of 120" counts the matches of the list in view.
//
// A search runs in slices of a few milliseconds between which the page draws, so that
// 900 000 frames and a 60 MB transcript never hold the page for long; the lists fill as
// matches come. A text that extends the last one searches only the last one's matches.
// Frame texts are compared once per distinct table text; numbers and times only for a
// query that could be one.

const SEARCH_PAUSE_MS = 150; // typing pause before a search starts
const SEARCH_SLICE_MS = 12; // longest stretch of searching between two chances to draw
const FRAME_CHUNK = 4096; // frames looked at between two looks at the clock
const LINE_CHUNK = 2048; // transcript lines read in one piece
const RECHECK_CHUNK = 2048; // earlier matches checked again between two looks at the clock

// The sorted frame or line numbers that match, growing as a search proceeds.
class MatchList {
  constructor() {
    this.rows = new Uint32Array(1024);
    this.count = 0;
    this.done = false;
  }
  push(item) {
    if (this.count === this.rows.length) {
      const grown = new Uint32Array(this.rows.length * 2);
      grown.set(this.rows);
      this.rows = grown;
    }
    this.rows[this.count++] = item;
  }
}

// One list's search: the items of a range, or the matches of an earlier search, each
// looked at in turn, chunk by chunk.
class SearchJob {
  constructor(kind, chunk, test, scan, total, narrowFrom) {
    this.kind = kind;
    this.chunk = chunk; // items of a range read between two looks at the clock
    this.test = test; // (item) => whether it matches
    this.scan = scan; // (from, to, out) pushes the matches of a range, in order
    this.total = total;
    this.from = narrowFrom || null; // the earlier matches to check again
    this.next = 0;
    this.out = new MatchList();
    this.out.done = narrowFrom ? narrowFrom.count === 0 : total === 0;
  }
  advance() {
    const out = this.out;
    if (this.from) {
      const end = Math.min(this.next + RECHECK_CHUNK, this.from.count);
      for (let k = this.next; k < end; k++) if (this.test(this.from.rows[k])) out.push(this.from.rows[k]);
      this.next = end;
      out.done = end === this.from.count;
    } else {
      const end = Math.min(this.next + this.chunk, this.total);
      this.scan(this.next, end, out);
      this.next = end;
      out.done = end === this.total;
    }
  }
}

class Search {
  constructor(model, time, lists, onChange) {
    this.model = model;
    this.time = time;
    this.lists = lists;
    this.onChange = onChange;
    this.query = ""; // in lower case
    this.jobs = null;
    this.generation = 0;
    this.timer = null;
    this.waiting = []; // promises of settled()
    this.jumped = false; // whether this search has picked its first match
    this.stats = null; // of the last search, for measureSearch
  }

  get running() {
    return this.timer !== null || (this.jobs !== null && this.jobs.some((job) => !job.out.done));
  }

  // After a pause in typing; a cleared field shows the whole lists at once.
  schedule(text) {
    clearTimeout(this.timer);
    this.timer = null;
    if (text === "") {
      this.run("");
      return;
    }
    this.timer = setTimeout(() => {
      this.timer = null;
      this.run(text);
    }, SEARCH_PAUSE_MS);
    this.onChange();
  }

  // Searches now; nothing happens when the text asks for what is already shown.
  run(text) {
    clearTimeout(this.timer);
    this.timer = null;
    const query = text.replace(/[\r\n]+/g, " ").toLowerCase();
    if (query === this.query) {
      this.settle();
      return;
    }
    const previous = this.query;
    const earlier = this.jobs;
    this.query = query;
    this.lists.query = query;
    const generation = ++this.generation;
    this.jobs = null;
    if (query === "") {
      for (const tab of ["frames", "transcript"]) this.lists.setFilter(tab, null, false);
      const r = this.lists.rowOf(this.lists.selectedRow);
      if (r >= 0) this.lists.scrollToRow(r);
      this.lists.render();
      this.onChange();
      this.settle();
      return;
    }
    // The matches of a text that this one contains hold all of this one's.
    const narrow = (kind) => {
      if (!previous || !query.includes(previous) || !earlier) return null;
      const job = earlier.find((j) => j.kind === kind);
      return job && job.out.done ? job.out : null;
    };
    const frameTest = this.frameTest(query);
    const scanFrames = (from, to, out) => {
      for (let i = from; i < to; i++) if (frameTest(i)) out.push(i);
    };
    const frames = this.model.frames.count;
    this.jobs = [new SearchJob("frames", FRAME_CHUNK, frameTest, scanFrames, frames, narrow("frames"))];
    const t = this.model.transcript;
    if (t) {
      const lineTest = (r) => t.line(r).toLowerCase().includes(query);
      const scanLines = (from, to, out) => this.scanLines(query, from, to, out);
      this.jobs.push(new SearchJob("transcript", LINE_CHUNK, lineTest, scanLines, t.length, narrow("transcript")));
    }
    this.jumped = false;
    this.stats = {
      query,
      narrowed: this.jobs.some((j) => j.from !== null),
      started: performance.now(),
      slices: 0,
      longestMs: 0, // the longest slice
      firstMs: null, // when the first match was picked
      ms: null, // when the search ended
    };
    for (const job of this.jobs) this.lists.setFilter(job.kind, job.out, true);
    this.slice(generation);
  }

  // One slice of searching, the list in view first; the next slice follows after the page
  // has had its chance to draw.
  slice(generation) {
    if (generation !== this.generation) return;
    const t0 = performance.now();
    const deadline = t0 + SEARCH_SLICE_MS;
    const first = this.jobs.filter((job) => job.kind === this.lists.tab);
    for (const job of first.concat(this.jobs.filter((j) => j.kind !== this.lists.tab))) {
      while (!job.out.done && performance.now() < deadline) job.advance();
    }
    for (const job of this.jobs) this.lists.setFilter(job.kind, job.out, false);
    this.jumpToFirst();
    const now = performance.now();
    this.stats.slices++;
    this.stats.longestMs = Math.max(this.stats.longestMs, now - t0);
    if (this.jobs.every((job) => job.out.done)) {
      this.stats.ms = now - this.stats.started;
      this.onChange();
      this.settle();
    } else {
      this.onChange();
      setTimeout(() => this.slice(generation), 0);
    }
  }

  // Picks the first match of the list in view, once per search.
  jumpToFirst() {
    const matches = this.lists.filters[this.lists.tab];
    if (this.jumped || !matches || matches.count === 0) return;
    this.jumped = true;
    this.stats.firstMs = performance.now() - this.stats.started;
    this.lists.pickRow(0);
  }

  // Whether frame i matches: its table text (and " · error") is compared once per distinct
  // text; its number and packet only for digits, its time only for digits, points and minus.
  frameTest(query) {
    const model = this.model;
    const f = model.frames;
    const known = new Uint8Array(model.texts.length * 2 + 2); // 0 not yet, 1 no, 2 yes
    const digits = /^[0-9]+$/.test(query);
    const timeLike = /^[-0-9.]+$/.test(query);
    return (i) => {
      const error = f.flags[i] & 1;
      const key = f.table[i] * 2 + error;
      let seen = key < known.length ? known[key] : 0;
      if (seen === 0) {
        seen = (tableText(model, i) + (error ? " · error" : "")).toLowerCase().includes(query) ? 2 : 1;
        if (key < known.length) known[key] = seen;
      }
      if (seen === 2) return true;
      if (digits) {
        if (String(i).includes(query)) return true;
        const packet = packetOf(model, i);
        if (packet >= 0 && String(packet).includes(query)) return true;
      }
      return timeLike && this.time.timeText(f.start[i]).includes(query);
    };
  }

  // The lines of a range that hold the query, read as one piece of the transcript.
  scanLines(query, from, to, out) {
    const t = this.model.transcript;
    const base = t.offsets[from];
    const piece = t.text.slice(base, t.end(to - 1));
    const lower = piece.toLowerCase();
    if (lower.length !== piece.length) {
      // Lower case changed the length (a rare letter): line by line instead.
      for (let r = from; r < to; r++) if (t.line(r).toLowerCase().includes(query)) out.push(r);
      return;
    }
    let line = from;
    for (let p = lower.indexOf(query); p >= 0; ) {
      line = upperBound(t.offsets, base + p, line, to) - 1;
      out.push(line);
      if (line + 1 >= to) break;
      p = lower.indexOf(query, t.offsets[line + 1] - base);
    }
  }

  // To the next (+1) or previous (-1) match from the selection, around the end.
  step(direction) {
    const lists = this.lists;
    const matches = lists.filters[lists.tab];
    if (!matches || matches.count === 0) return;
    let r = lists.rowOf(lists.selectedRow);
    if (r >= 0) r += direction;
    else r = lists.rowFrom(lists.selectedRow) - (direction > 0 ? 0 : 1);
    lists.pickRow((r + matches.count) % matches.count);
    this.onChange();
  }

  // "3 of 120" with the selection on a match, "120 matches" without; "…" while searching.
  countText() {
    if (this.query === "" && this.timer === null) return "";
    const matches = this.lists.filters[this.lists.tab];
    const more = this.running ? "…" : "";
    if (!matches) return more;
    if (matches.count === 0) return more || "no matches";
    const all = matches.count.toLocaleString("en");
    const r = this.lists.rowOf(this.lists.selectedRow);
    if (r >= 0) return `${(r + 1).toLocaleString("en")} of ${all}${more}`;
    return `${all} ${matches.count === 1 ? "match" : "matches"}${more}`;
  }

  showCount(element, field) {
    element.textContent = this.countText();
    const matches = this.lists.filters[this.lists.tab];
    field.classList.toggle("none", !this.running && matches !== null && matches.count === 0);
  }

  // A promise that the search asked for last has run to its end.
  settled() {
    if (!this.running) return Promise.resolve();
    return new Promise((done) => this.waiting.push(done));
  }

  settle() {
    if (this.running) return;
    const waiting = this.waiting;
    this.waiting = [];
    for (const done of waiting) done();
  }
}
