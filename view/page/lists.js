// The lists under the waves, in two tabs: the frame table (frame, packet, start time, the
// plug-in's table text) and, with both data lines in use, the register transcript. Only the
// rows in sight are in the document, and the scroll range is mapped onto any number of
// rows. Picking a frame row selects that frame; a transcript row leads to the frame where
// its access starts. Each list keeps its own selected row.

const ROW = 22; // height of a table row
const MAX_SPACE = 4000000; // largest scroll height used for the table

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
    this.picked = { frames: -1, transcript: -1 }; // the selected row of each list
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
    const tabs = document.querySelectorAll("#tabs button");
    for (const b of tabs) {
      if (b.dataset.tab === "transcript" && !model.transcript) b.hidden = true;
      b.addEventListener("click", () => this.setTab(b.dataset.tab));
    }
    this.updateTabs();
  }
  count() {
    return this.tab === "frames" ? this.model.frames.count : this.model.transcript.length;
  }
  updateTabs() {
    for (const b of document.querySelectorAll("#tabs button")) {
      b.classList.toggle("on", b.dataset.tab === this.tab);
      const n = b.dataset.tab === "frames" ? this.model.frames.count : (this.model.transcript || []).length;
      b.textContent = (b.dataset.tab === "frames" ? "Frames" : "Transcript") + " (" + n.toLocaleString("en") + ")";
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
    this.render();
    this.onChange();
  }
  get selectedRow() {
    return this.picked[this.tab];
  }
  set selectedRow(r) {
    this.picked[this.tab] = r;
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
    for (let r = first; r < first + n; r++) html.push(this.tab === "frames" ? this.frameRow(r) : this.transcriptRow(r));
    this.rows.style.top = top + "px";
    this.rows.innerHTML = html.join("");
    this.first = first;
    this.rendered = n;
  }
  frameRow(i) {
    const f = this.model.frames;
    const text = tableText(this.model, i);
    const packet = packetOf(this.model, i);
    const cls = "row" + (f.flags[i] & 1 ? " error" : "") + (i === this.selectedRow ? " selected" : "");
    return (
      `<div class="${cls}" data-row="${i}" data-frame="${i}">` +
      `<span class="num">${i}</span><span class="num">${packet < 0 ? "" : packet}</span>` +
      `<span>${this.time.timeText(f.start[i])}</span><span>${escapeHtml(text)}` +
      `${f.flags[i] & 1 ? " · error" : ""}</span></div>`
    );
  }
  transcriptRow(r) {
    const cls = "row transcript" + (r === this.selectedRow ? " selected" : "");
    const line = escapeHtml(this.model.transcript.line(r));
    return `<div class="${cls}" data-row="${r}"><span class="num">${r + 1}</span><span title="${line}">${line}</span></div>`;
  }
  pick(r) {
    this.selectedRow = r;
    if (this.tab === "frames") this.onPick(r);
    else {
      const frame = transcriptFrame(this.model, this.model.transcript.line(r));
      if (frame >= 0) this.onPick(frame, true);
    }
    this.render();
  }
  // Up or down from the selected row, keeping it in sight.
  moveSelection(delta) {
    const r = Math.min(Math.max(this.selectedRow + delta, 0), this.count() - 1);
    this.scrollToRow(r);
    this.pick(r);
  }
  showFrame(i) {
    this.picked.frames = i;
    if (this.tab !== "frames") return;
    this.scrollToRow(i);
    this.render();
  }
}

function escapeHtml(text) {
  return text.replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
}
