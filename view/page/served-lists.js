// The served page's lists: the frame table (index, packet, start, duration, MOSI, MISO,
// error) and the transcript, each fetched a screen of rows at a time; narrowed to a
// search's hits when there is one. A transcript row's whole text stands wrapped in the
// detail pane under the list. A row's click moves the waves to its frame.

const ROW = 20; // row height, CSS pixels
const FRAME_COLUMNS = ["frame", "packet", "start [s]", "duration [s]", "MOSI", "MISO", "error"];

class ServedLists {
  constructor(page) {
    this.page = page;
    this.tab = "frames";
    this.total = { frames: 0, transcript: 0 };
    this.hits = null; // the search's hits in the tab searched: row numbers
    this.cache = { frames: new Map(), transcript: new Map() };
    this.shown = []; // what the rows show, for the test hook
    this.box = $("list");
    this.box.addEventListener("scroll", () => this.render());
    for (const b of document.querySelectorAll("#tabs button[data-tab]")) {
      b.addEventListener("click", () => this.showTab(b.dataset.tab));
    }
    this.detail = document.createElement("div");
    this.detail.id = "detail";
    this.detail.className = "detail";
    $("lists").appendChild(this.detail);
  }

  showTab(tab) {
    this.tab = tab;
    for (const b of document.querySelectorAll("#tabs button[data-tab]")) b.classList.toggle("on", b.dataset.tab === tab);
    this.box.scrollTop = 0;
    this.page.search.restart();
    this.render();
  }

  setTotals(frames, transcript) {
    if (frames === this.total.frames && transcript === this.total.transcript) return;
    this.total = { frames, transcript };
    this.render();
  }

  rowCount() {
    return this.hits ? this.hits.length : this.total[this.tab];
  }

  render() {
    const head = $("list-head");
    head.innerHTML = "";
    if (this.tab === "frames") {
      const row = document.createElement("div");
      row.className = "row head cols";
      for (const name of FRAME_COLUMNS) {
        const cell = document.createElement("span");
        cell.textContent = name;
        row.appendChild(cell);
      }
      head.appendChild(row);
    }
    const count = this.rowCount();
    $("list-space").style.height = count * ROW + "px";
    const first = Math.floor(this.box.scrollTop / ROW);
    const visible = Math.ceil((this.box.clientHeight || 300) / ROW) + 1;
    const rows = $("list-rows");
    rows.style.transform = `translateY(${first * ROW}px)`;
    rows.innerHTML = "";
    this.shown = [];
    const want = [];
    for (let r = first; r < Math.min(count, first + visible); r++) {
      const n = this.hits ? this.hits[r] : r;
      const el = document.createElement("div");
      el.className = "row" + (this.tab === "frames" ? " cols" : "");
      el.dataset.row = n;
      const data = this.cache[this.tab].get(n);
      if (data === undefined) want.push(n);
      else this.fill(el, n, data);
      el.addEventListener("click", () => this.pick(n));
      rows.appendChild(el);
    }
    if (want.length) this.fetch(this.tab, want);
    const tabs = document.querySelectorAll("#tabs button[data-tab]");
    for (const b of tabs) {
      const t = b.dataset.tab;
      const n = this.total[t];
      b.textContent = (t === "frames" ? "Frames" : "Transcript") + (this.hits && t === this.tab ? ` (${this.hits.length} of ${n})` : ` (${n})`);
    }
  }

  fill(el, n, data) {
    el.innerHTML = "";
    if (this.tab === "frames") {
      const time = this.page.time;
      const cells = [String(n), data.packet === null ? "" : String(data.packet), data.time,
        time.timeText(data.end - data.start + this.page.status.trigger), data.mosi || "", data.miso || "", data.flags & 0x80 ? "error" : ""];
      for (const text of cells) {
        const cell = document.createElement("span");
        cell.textContent = text;
        el.appendChild(cell);
      }
      el.title = data.text;
      if (this.page.selected === n) el.classList.add("picked");
      this.shown.push({ list: "frames", row: n, cells });
    } else {
      el.textContent = data;
      this.shown.push({ list: "transcript", row: n, text: data });
    }
  }

  async fetch(tab, rows) {
    // One request for each run of consecutive rows.
    let i = 0;
    while (i < rows.length) {
      let j = i;
      while (j + 1 < rows.length && rows[j + 1] === rows[j] + 1) j++;
      const from = rows[i];
      const count = rows[j] - rows[i] + 1;
      i = j + 1;
      const answer = await this.page.track(apiGet(tab === "frames" ? "/api/frames" : "/api/transcript", { from, count }));
      const list = tab === "frames" ? answer.frames : answer.lines;
      list.forEach((item, k) => this.cache[tab].set(from + k, item));
    }
    if (tab === this.tab) {
      for (const el of $("list-rows").children) {
        const n = Number(el.dataset.row);
        if (!el.childNodes.length && this.cache[tab].has(n)) this.fill(el, n, this.cache[tab].get(n));
      }
      // The test hook shows the rows as filled now.
      this.page.requestRender();
    }
  }

  async pick(n) {
    if (this.tab === "frames") {
      this.page.goToFrame(n);
      return;
    }
    // A hit may be picked before its row was fetched.
    if (!this.cache.transcript.has(n)) {
      const answer = await this.page.track(apiGet("/api/transcript", { from: n, count: 1 }));
      if (answer.lines.length) this.cache.transcript.set(n, answer.lines[0]);
    }
    const text = this.cache.transcript.get(n) || "";
    this.detail.textContent = text;
    const sample = transcriptSample(this.page.status, text);
    if (sample === null) return;
    const answer = await this.page.track(apiGet("/api/frames", { at: Math.max(0, sample - 1), count: 0 }));
    if (answer.total > 0) this.page.goToFrame(answer.at, true);
  }

  // Brings frame n's row into the table's view.
  showFrame(n) {
    if (this.tab !== "frames") return;
    const r = this.hits ? this.hits.indexOf(n) : n;
    if (r < 0) return;
    const top = r * ROW;
    if (top < this.box.scrollTop || top > this.box.scrollTop + this.box.clientHeight - ROW) this.box.scrollTop = Math.max(0, top - 2 * ROW);
    this.render();
  }
}

// The sample where a transcript line's access starts: the line gives its time.
function transcriptSample(status, line) {
  const m = /^\[[^\]]*\]\s+(-?)(\d+)(?:\.(\d+))?/.exec(line || "");
  if (!m) return null;
  const digits = (m[3] || "").padEnd(status.decimals, "0").slice(0, status.decimals);
  const units = BigInt(m[2] + digits) * (m[1] ? -1n : 1n);
  const scale = 10n ** BigInt(status.decimals);
  return Number((units * BigInt(status.rate)) / scale) + status.trigger;
}
