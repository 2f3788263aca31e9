// The lists under the waves, in two tabs: the frame table (frame, packet, start time, the
// plug-in's table text) and, with both data lines in use, the register transcript. Only the
// rows in sight are in the document, and the scroll range is mapped onto any number of
// rows. Picking a frame row selects that frame; a transcript row leads to the frame where
// its access starts. Each list keeps its own selected item.
//
// A search narrows each list to its matches (a sorted list of frame or line numbers, see
// search.js) and marks the searched text in the rows; rows are then positions in that list,
// items the frames or lines they show.

const ROW = 22; // height of a table row
const MAX_SPACE = 4000000; // largest scroll height used for the table
const TAB_NAMES = { frames: "Frames", transcript: "Transcript" };

class Lists {
  constructor(model, time, onPick, onChange) {
    this.model = model;
    this.time = time;
    this.onPick = onPick;
    this.onChange = onChange;
    this.tab = "frames";
    this.box = $("list");
    this.space = $("list-space");
    this.rows = $("list-rows");
    this.head = $("list-head");
    this.picked = { frames: -1, transcript: -1 }; // the selected item of each list
    this.filters = { frames: null, transcript: null }; // the matches of a search, or null
    this.query = ""; // the searched text in lower case, marked in the rows
    this.rendered = 0;
    this.first = 0;
    this.box.addEventListener("scroll", () => {
      this.render();
      this.onChange();
    });
    this.rows.addEventListener("click", (e) => {
      const row = e.target.closest(".row");
      if (row) this.pick(Number(row.dataset.row));
    });
    for (const b of this.tabButtons()) {
      if (b.dataset.tab === "transcript" && !model.transcript) b.hidden = true;
      b.addEventListener("click", () => this.setTab(b.dataset.tab));
    }
    this.updateTabs();
  }
  tabButtons() {
    return document.querySelectorAll("#tabs button[data-tab]");
  }
  // All items of a list, and the rows it shows.
  total(tab = this.tab) {
    if (tab === "frames") return this.model.frames.count;
    return this.model.transcript ? this.model.transcript.length : 0;
  }
  count(tab = this.tab) {
    const filter = this.filters[tab];
    return filter ? filter.count : this.total(tab);
  }
  itemAt(r) {
    const filter = this.filters[this.tab];
    return filter ? filter.rows[r] : r;
  }
  // The row that shows an item, or -1.
  rowOf(item) {
    const filter = this.filters[this.tab];
    if (!filter) return item >= 0 && item < this.total() ? item : -1;
    const r = lowerBound(filter.rows, item, 0, filter.count);
    return r < filter.count && filter.rows[r] === item ? r : -1;
  }
  // The first row whose item is at or after this one.
  rowFrom(item) {
    const filter = this.filters[this.tab];
    return filter ? lowerBound(filter.rows, item, 0, filter.count) : Math.max(0, item);
  }
  updateTabs() {
    for (const b of this.tabButtons()) {
      const tab = b.dataset.tab;
      b.classList.toggle("on", tab === this.tab);
      const all = this.total(tab).toLocaleString("en");
      const filter = this.filters[tab];
      const shown = filter ? filter.count.toLocaleString("en") + " of " + all : all;
      b.textContent = TAB_NAMES[tab] + " (" + shown + ")";
    }
    this.head.className = this.tab === "transcript" ? "transcript" : "";
    this.head.innerHTML =
      this.tab === "frames"
        ? '<span class="num">Frame</span><span class="num">Packet</span><span>Start (s)</span><span>Text</span>'
        : '<span class="num">Line</span><span>Register transcript</span>';
    this.space.style.height = Math.min(this.count() * ROW, MAX_SPACE) + "px";
  }
  setTab(tab) {
    if (tab === this.tab || (tab === "transcript" && !this.model.transcript)) return;
    this.tab = tab;
    this.box.scrollTop = 0;
    this.updateTabs();
    const r = this.rowOf(this.selectedRow);
    if (r >= 0) this.scrollToRow(r);
    this.render();
    this.onChange();
  }
  // A search's matches for a list (null for all rows), as they grow; `fromTop` starts the
  // list at its first row.
  setFilter(tab, matches, fromTop) {
    this.filters[tab] = matches;
    this.updateTabs();
    if (tab !== this.tab) return;
    if (fromTop) this.box.scrollTop = 0;
    this.render();
  }
  get selectedRow() {
    return this.picked[this.tab];
  }
  set selectedRow(item) {
    this.picked[this.tab] = item;
  }
  visibleRows() {
    return Math.max(1, Math.ceil(this.box.clientHeight / ROW));
  }
  // The first row in sight, and its offset, for tables taller than the scroll space.
  placement() {
    const total = this.count();
    const visible = this.visibleRows();
    const space = Math.min(total * ROW, MAX_SPACE);
    const room = Math.max(1, space - this.box.clientHeight);
    if (total * ROW <= MAX_SPACE) {
      const first = Math.floor(this.box.scrollTop / ROW);
      return { first, top: first * ROW };
    }
    const first = Math.floor((this.box.scrollTop / room) * Math.max(0, total - visible + 1));
    return { first: Math.min(first, Math.max(0, total - visible)), top: this.box.scrollTop };
  }
  scrollToRow(r) {
    const total = this.count();
    const visible = this.visibleRows();
    const { first } = this.placement();
    if (r >= first && r < first + visible - 1) return;
    if (total * ROW <= MAX_SPACE) {
      this.box.scrollTop = Math.max(0, r * ROW - this.box.clientHeight / 2);
    } else {
      const room = Math.max(1, MAX_SPACE - this.box.clientHeight);
      const target = Math.max(0, r - Math.floor(visible / 2));
      this.box.scrollTop = (target / Math.max(1, total - visible + 1)) * room;
    }
  }
  render() {
    const total = this.count();
    const { first, top } = this.placement();
    const n = Math.min(this.visibleRows() + 1, Math.max(0, total - first));
    const html = [];
    for (let r = first; r < first + n; r++) {
      const item = this.itemAt(r);
      html.push(this.tab === "frames" ? this.frameRow(item) : this.transcriptRow(item));
    }
    this.rows.style.top = top + "px";
    this.rows.innerHTML = html.join("");
    this.first = first;
    this.rendered = n;
  }
  frameRow(i) {
    const f = this.model.frames;
    const text = tableText(this.model, i) + (f.flags[i] & 1 ? " · error" : "");
    const packet = packetOf(this.model, i);
    const cls = "row" + (f.flags[i] & 1 ? " error" : "") + (i === this.selectedRow ? " selected" : "");
    const q = this.query;
    return (
      `<div class="${cls}" data-row="${i}" data-frame="${i}">` +
      `<span class="num">${marked(String(i), q)}</span>` +
      `<span class="num">${packet < 0 ? "" : marked(String(packet), q)}</span>` +
      `<span>${marked(this.time.timeText(f.start[i]), q)}</span><span>${marked(text, q)}</span></div>`
    );
  }
  transcriptRow(r) {
    const cls = "row transcript" + (r === this.selectedRow ? " selected" : "");
    const line = this.model.transcript.line(r);
    return (
      `<div class="${cls}" data-row="${r}"><span class="num">${r + 1}</span>` +
      `<span title="${escapeHtml(line)}">${marked(line, this.query)}</span></div>`
    );
  }
  pick(item) {
    this.selectedRow = item;
    if (this.tab === "frames") this.onPick(item);
    else {
      const frame = transcriptFrame(this.model, this.model.transcript.line(item));
      if (frame >= 0) this.onPick(frame, true);
    }
    this.render();
  }
  // Picks the item of a row, keeping it in sight.
  pickRow(r) {
    this.scrollToRow(r);
    this.pick(this.itemAt(r));
  }
  // Up or down from the selected row; from a selection that the list does not show, to the
  // rows next to where it would be.
  moveSelection(delta) {
    const n = this.count();
    if (n === 0) return;
    let r = this.rowOf(this.selectedRow);
    if (r < 0) r = this.rowFrom(this.selectedRow) - (delta > 0 ? 1 : 0);
    this.pickRow(Math.min(Math.max(r + delta, 0), n - 1));
  }
  showFrame(i) {
    this.picked.frames = i;
    if (this.tab !== "frames") return;
    const r = this.rowOf(i);
    if (r >= 0) this.scrollToRow(r);
    this.render();
  }
}

function escapeHtml(text) {
  return text.replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
}

// The text as HTML with each place of the query (lower case) in a <mark>.
function marked(text, query) {
  if (!query) return escapeHtml(text);
  const lower = text.toLowerCase();
  if (lower.length !== text.length) return escapeHtml(text);
  let html = "";
  let at = 0;
  for (let p = lower.indexOf(query); p >= 0; p = lower.indexOf(query, at)) {
    html += escapeHtml(text.slice(at, p)) + "<mark>" + escapeHtml(text.slice(p, p + query.length)) + "</mark>";
    at = p + query.length;
  }
  return html + escapeHtml(text.slice(at));
}
