/*
 * Holds the browser script that status_page places at the end of its page, where it draws graphs,
 * sorts the table and filters its rows. It needs the LAYOUT constant written just before it, and
 * the table, filter and graph elements must already stand above it, because it looks them up as it
 * runs. A change of the address's hash leads through showGraph to graphOf, which parses the
 * embedded data once, decodes the digits and has graphSvg build the drawing. Sorting moves the
 * existing rows while filtering only hides them, so neither undoes the other.
 */
#include "text/status_page_script.h"

namespace text {

// In decodedDigits a single letter is a step from the value before, folded so that 0, 1, 2, 3 mean
// 0, -1, 1, -2; an underscore starts a full value in two letters. tickStep takes the first step
// that needs no more intervals than allowed: for 37 digits and at most 6, steps 1, 2 and 5 need
// 37, 19 and 8, so 10 is taken and the axis ends at 40. compareIntegers compares lengths before
// characters, which orders numbers too long for a double but relies on there being no leading
// zeros. The text must not contain the raw string's closing delimiter.
const char kStatusPageScript[] = R"js(
"use strict";
(function () {
  const L = LAYOUT;
  const plotW = L.width - L.left - L.right;
  const plotH = L.height - L.top - L.bottom;
  const STEPS = [1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 2500, 5000];
  const ALPHABET = L.alphabet;
  const letter = {};
  for (let i = 0; i < ALPHABET.length; ++i) letter[ALPHABET[i]] = i;
  const ENTITIES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" };

  function escaped(text) { return text.replace(/[&<>"]/g, (c) => ENTITIES[c]); }
  function labelWidth(length) { return 7 * length; }
  const REPEATED_LABEL_GAP = 120;
  function tickStep(range, most) {
    for (const step of STEPS) if (Math.floor((range + step - 1) / step) <= most) return step;
    return STEPS[STEPS.length - 1];
  }
  function pointColumn(i, count, columns) { return Math.floor((i * columns) / Math.max(count - 1, 1)); }

  // As kept_points: every point, or per column the first of its lowest and
  // the first of its highest value, with the first and the last point.
  function keptPoints(values, columns) {
    const count = values.length;
    const kept = [];
    if (count <= columns + 1) {
      for (let i = 0; i < count; ++i) kept.push(i);
      return kept;
    }
    kept.push(0);
    for (let i = 0; i < count;) {
      const column = pointColumn(i, count, columns);
      let low = i, high = i, j = i + 1;
      for (; j < count && pointColumn(j, count, columns) === column; ++j) {
        if (values[j] < values[low]) low = j;
        if (values[j] > values[high]) high = j;
      }
      for (const k of [Math.min(low, high), Math.max(low, high)]) if (k !== kept[kept.length - 1]) kept.push(k);
      i = j;
    }
    if (kept[kept.length - 1] !== count - 1) kept.push(count - 1);
    return kept;
  }

  // As encoded_digits wrote them.
  function decodedDigits(text) {
    const digits = [];
    let before = 0;
    for (let i = 0; i < text.length;) {
      if (text[i] === "_") {
        before = letter[text[i + 1]] * ALPHABET.length + letter[text[i + 2]];
        i += 3;
      } else {
        const folded = letter[text[i]];
        before += folded % 2 === 0 ? folded / 2 : -(folded + 1) / 2;
        i += 1;
      }
      digits.push(before);
    }
    return digits;
  }

  // As svg_graph writes it, line for line.
  function graphSvg(start, digits, drivers, marks) {
    const count = digits.length;
    let most = 1;
    for (const d of digits) most = Math.max(most, d);
    const yStep = tickStep(most, 6);
    const yTop = Math.floor((most + yStep - 1) / yStep) * yStep;
    const xStep = tickStep(Math.max(count - 1, 1), 8);
    const xAt = (i) => L.left + pointColumn(i, count, plotW);
    const yAt = (d) => L.top + (plotH - Math.floor((2 * d * plotH + yTop) / (2 * yTop)));
    const w = String(L.width), h = String(L.height);
    let s = '<svg xmlns="http://www.w3.org/2000/svg" class="sequence-graph" width="' + w + '" height="' + h +
      '" viewBox="0 0 ' + w + " " + h + '" font-family="sans-serif" font-size="12">\n';
    const span = count === 0 ? "no terms" : "terms 0 to " + (count - 1);
    s += "<title>" + escaped(start) + ": " + span + "</title>\n";
    s += '<rect x="0" y="0" width="' + w + '" height="' + h + '" fill="#ffffff"/>\n';
    s += '<text x="' + L.left + '" y="20" font-size="15" font-weight="bold">' + escaped(start) + "</text>\n";
    s += '<text x="' + (L.left + labelWidth(start.length) + 14) + '" y="20" fill="#555555">' + span + "</text>\n";

    for (const [first, last, guideText] of drivers) {
      const x = xAt(first);
      const width = Math.max(1, xAt(last) - x);
      s += '<rect class="driver" x="' + x + '" y="' + L.top + '" width="' + width + '" height="' + plotH +
        '" fill="#f6dfa8"><title>driver ' + escaped(guideText) + ", terms " + first + " to " + last +
        "</title></rect>\n";
    }
    const rowEnd = [0, 0];
    let lastEnd = 0, lastGuide = null;
    for (const [first, , guideText] of drivers) {
      const x = xAt(first);
      if (lastGuide !== null && lastGuide === guideText && x < lastEnd + REPEATED_LABEL_GAP) continue;
      for (let row = 0; row < 2; ++row) {
        if (x < rowEnd[row]) continue;
        s += '<text class="driver-label" x="' + (x + 2) + '" y="' + (L.top + 13 + 14 * row) +
          '" font-size="11" fill="#8a5a00">' + escaped(guideText) + "</text>\n";
        rowEnd[row] = x + 2 + labelWidth(guideText.length) + 6;
        lastEnd = rowEnd[row];
        lastGuide = guideText;
        break;
      }
    }

    const bottom = L.top + plotH, right = L.left + plotW;
    for (let v = 0; v <= yTop; v += yStep) {
      const y = String(yAt(v));
      s += '<line x1="' + L.left + '" y1="' + y + '" x2="' + right + '" y2="' + y + '" stroke="#e2e2e2"/>\n';
      s += '<text x="' + (L.left - 6) + '" y="' + (yAt(v) + 4) + '" text-anchor="end">' + v + "</text>\n";
    }
    for (let t = 0; t < Math.max(count, 1); t += xStep) {
      const x = String(xAt(t));
      s += '<line x1="' + x + '" y1="' + bottom + '" x2="' + x + '" y2="' + (bottom + 5) + '" stroke="#444444"/>\n';
      s += '<text x="' + x + '" y="' + (bottom + 18) + '" text-anchor="middle">' + t + "</text>\n";
    }
    s += '<path d="M' + L.left + " " + L.top + " V" + bottom + " H" + right + '" fill="none" stroke="#444444"/>\n';
    s += '<text x="' + (L.left + Math.floor(plotW / 2)) + '" y="' + (L.height - 8) +
      '" text-anchor="middle">term index</text>\n';
    const middle = String(L.top + Math.floor(plotH / 2));
    s += '<text x="16" y="' + middle + '" text-anchor="middle" transform="rotate(-90 16 ' + middle +
      ')">digits</text>\n';

    const kept = keptPoints(digits, plotW);
    s += '<polyline class="terms" points="' + kept.map((i) => xAt(i) + "," + yAt(digits[i])).join(" ") +
      '" fill="none" stroke="#1f5fa8" stroke-width="1.5" stroke-linejoin="round"/>\n';
    if (kept.length <= L.dotted) {
      s += '<g class="dots" fill="#1f5fa8">\n';
      for (const i of kept) s += '<circle cx="' + xAt(i) + '" cy="' + yAt(digits[i]) + '" r="2.5"/>\n';
      s += "</g>\n";
    }

    for (const [kind, index, labelText] of marks) {
      if (index < 0 || index >= count) continue;
      const open = kind === 1;
      const x = xAt(index), y = yAt(digits[index]);
      const colour = open ? "#2e7d32" : "#c0392b";
      const label = escaped(labelText);
      const title = open ? "term " + index + " is open: its composite rest has " + labelText.substring(1) + " digits"
        : label;
      s += '<circle class="' + (open ? "open-end" : "mark") + '" cx="' + x + '" cy="' + y + '" r="5" fill="' +
        (open ? "#ffffff" : "none") + '" stroke="' + colour + '" stroke-width="2"><title>' + title +
        "</title></circle>\n";
      const before = !open && x + 8 + labelWidth(labelText.length) > L.width - 4;
      const labelY = open ? y + 4 : y - 8 < L.top + 30 ? y + 18 : y - 8;
      s += '<text class="mark-label" x="' + (before ? x - 8 : x + 8) + '" y="' + labelY + '" fill="' + colour +
        '" font-weight="bold"' + (before ? ' text-anchor="end"' : "") + ">" + label + "</text>\n";
    }
    return s + "</svg>\n";
  }

  // The data is read when the first graph is asked for, not while the page
  // opens.
  let graphs = null;
  function graphOf(start) {
    if (graphs === null) {
      graphs = new Map();
      for (const g of JSON.parse(document.getElementById("graph-data").textContent)) graphs.set(g[0], g);
    }
    const g = graphs.get(start);
    return g === undefined ? null : graphSvg(g[0], decodedDigits(g[1]), g[2], g[3]);
  }
  window.sequenceGraphSvg = graphOf;

  const table = document.getElementById("sequences");
  const body = table.tBodies[0];
  const panel = document.getElementById("graph");
  let selected = null;

  function showGraph() {
    const hash = decodeURIComponent(location.hash.slice(1));
    const svg = hash.startsWith("g-") ? graphOf(hash.slice(2)) : null;
    if (selected !== null) selected.classList.remove("selected");
    selected = null;
    if (svg === null) {
      panel.hidden = true;
      return;
    }
    document.getElementById("graph-box").innerHTML = svg;
    panel.hidden = false;
    selected = document.getElementById("s-" + hash.slice(2));
    if (selected !== null) selected.classList.add("selected");
  }
  window.addEventListener("hashchange", showGraph);
  document.getElementById("close-graph").addEventListener("click", () => {
    history.replaceState(null, "", location.pathname + location.search);
    showGraph();
  });

  // Integers of any length, a sign allowed.
  function compareIntegers(a, b) {
    const negativeA = a[0] === "-", negativeB = b[0] === "-";
    if (negativeA !== negativeB) return negativeA ? -1 : 1;
    const ma = negativeA ? a.slice(1) : a, mb = negativeB ? b.slice(1) : b;
    const order = ma.length !== mb.length ? ma.length - mb.length : ma < mb ? -1 : ma > mb ? 1 : 0;
    return negativeA ? -order : order;
  }
  function compareTexts(a, b) { return a < b ? -1 : a > b ? 1 : 0; }

  const heads = Array.from(table.tHead.rows[0].cells);
  heads.forEach((head, column) => {
    head.addEventListener("click", () => {
      const ascending = head.getAttribute("aria-sort") !== "ascending";
      const compare = head.dataset.type === "number" ? compareIntegers : compareTexts;
      const rows = Array.from(body.rows, (row, i) => ({ row, i, key: row.cells[column].textContent }));
      // Empty cells last either way; rows of equal keys keep their order.
      rows.sort((x, y) => {
        if ((x.key === "") !== (y.key === "")) return x.key === "" ? 1 : -1;
        const order = x.key === "" ? 0 : compare(x.key, y.key);
        return (ascending ? order : -order) || x.i - y.i;
      });
      const sorted = document.createDocumentFragment();
      for (const r of rows) sorted.appendChild(r.row);
      body.appendChild(sorted);
      for (const other of heads) other.removeAttribute("aria-sort");
      head.setAttribute("aria-sort", ascending ? "ascending" : "descending");
    });
  });

  const filter = document.getElementById("filter");
  const shown = document.getElementById("shown");
  function applyFilter() {
    let count = 0;
    for (const row of body.rows) {
      row.hidden = filter.value !== "" && row.dataset.group !== filter.value;
      if (!row.hidden) ++count;
    }
    shown.textContent = count + " of " + body.rows.length + " shown";
  }
  filter.addEventListener("change", applyFilter);
  applyFilter();
  showGraph();
})();
)js";

}  // namespace text
