// Pelmora's page: draws the device library and comparison results, and calls the
// program's commands through the window's script bridge. Every text that comes back
// from the program is inserted as text, never parsed as markup.
'use strict';

// Page state. Declared with var so that it also lives on the window object.
var currentDevice = null;
var selectedSnaps = [];
var lastOut = null;
var promptAction = null;

const CONFIG_FILTERS = [{ name: 'Config', extensions: ['cfg', 'conf', 'txt', 'log', '*'] }];
const MAX_DRAWN_SECTIONS = 200;
const MAX_OPEN_SECTIONS = 12;
// A section's rows are built when it is first opened, in blocks: the first block
// at once, so the first screen shows, and the rest in later tasks, a few blocks
// per task, so the window keeps answering while a very large section fills in.
// A block is drawn only while it is near the view: the engine then keeps no
// layout objects for the many thousand rows further away.
const ROWS_PER_BLOCK = 200;
const BLOCKS_PER_TASK = 10;
// An estimate of a row's height for a block not laid out yet.
const ROW_HEIGHT_GUESS = 17;
const MINUS = '\u2212';

const FORMAT_LABELS = {
  'cisco-ios': 'Cisco IOS / IOS-XE',
  'junos-set': 'Junos (set format)',
  'junos-hierarchical': 'Junos (hierarchical)',
  generic: 'generic config',
};

function $(id) {
  return document.getElementById(id);
}

// Every use of the window's bridge goes through this function, looked up at call
// time: the bridge object itself is frozen, so this is where an end-to-end test
// stands in for the native file dialog and the opener, which it cannot drive.
function pelmoraBridge() {
  return window.__PELMORA__;
}

function invoke(name, args) {
  return new Promise((resolve) => resolve(pelmoraBridge().invoke(name, args || {})));
}

function pickFile() {
  return new Promise((resolve) => resolve(pelmoraBridge().dialog.open({ filters: CONFIG_FILTERS, multiple: false })));
}

function openPath(path) {
  new Promise((resolve) => resolve(pelmoraBridge().opener.openPath(path))).catch(() => {});
}

// The bridge rejects with the program's message as a plain string; anything else is
// a fault of the bridge itself and is shown as best we can.
function errorText(e) {
  if (typeof e === 'string') return e;
  if (e && typeof e.message === 'string') return e.message;
  return String(e);
}

function report(text) {
  window.alert(text);
}

// Runs `work` for a click on `button` unless the work of an earlier click is
// still running: repeated clicks during a long command start nothing. The
// button is released once the result has been painted, so that clicks which
// the window queued while the program was busy are dropped too.
const busyButtons = new Set();

// Animation frames stop while the window is not shown; the timer then ends the wait.
function nextPaint() {
  return new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(resolve));
    setTimeout(resolve, 1000);
  });
}

async function whileIdle(button, work) {
  if (busyButtons.has(button)) return;
  busyButtons.add(button);
  button.setAttribute('aria-busy', 'true');
  try {
    await work();
    await nextPaint();
  } finally {
    busyButtons.delete(button);
    button.removeAttribute('aria-busy');
  }
}

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined && text !== null) node.textContent = String(text);
  return node;
}

function formatLabel(format) {
  return Object.prototype.hasOwnProperty.call(FORMAT_LABELS, format) ? FORMAT_LABELS[format] : String(format);
}

// ---- the prompt dialog ----

// Trims as the program does, by the Unicode White_Space set. String.prototype.trim
// takes another set (it removes U+FEFF and keeps U+0085), so a name typed with one
// of those would be created under one name and selected under another.
function trimWhiteSpace(text) {
  const isWhiteSpace = (code) =>
    (code >= 0x09 && code <= 0x0d) ||
    code === 0x20 ||
    code === 0x85 ||
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000;
  let start = 0;
  let end = text.length;
  while (start < end && isWhiteSpace(text.charCodeAt(start))) start++;
  while (end > start && isWhiteSpace(text.charCodeAt(end - 1))) end--;
  return text.slice(start, end);
}

function ask(title, label, action, required) {
  $('prompt-title').textContent = title;
  const labelNode = $('prompt-label');
  const input = $('prompt-input');
  if (labelNode.firstChild && labelNode.firstChild.nodeType === Node.TEXT_NODE) {
    labelNode.firstChild.nodeValue = label + ' ';
  } else {
    labelNode.insertBefore(document.createTextNode(label + ' '), input);
  }
  input.value = '';
  input.required = required === true;
  const error = $('prompt-error');
  error.textContent = '';
  error.hidden = true;
  promptAction = action;
  const dialog = $('prompt-dialog');
  if (!dialog.open) dialog.showModal();
  input.focus();
}

// A second Enter or Save while the action runs would send the same name or
// snapshot twice, so it is dropped.
let promptRunning = false;

async function submitPrompt(event) {
  event.preventDefault();
  const action = promptAction;
  if (!action || promptRunning) return;
  promptRunning = true;
  const value = trimWhiteSpace($('prompt-input').value);
  try {
    await action(value);
    $('prompt-dialog').close();
  } catch (e) {
    const error = $('prompt-error');
    error.textContent = errorText(e);
    error.hidden = false;
  } finally {
    promptRunning = false;
  }
}

// ---- devices and snapshots ----

function markSelected(row, selected) {
  row.classList.toggle('selected', selected);
  row.setAttribute('aria-pressed', selected ? 'true' : 'false');
}

// Device rows are buttons for the keyboard too: each takes focus in list order,
// and Enter or Space selects it exactly as a click does.
function deviceRow(device) {
  const row = el('div', 'row device-row');
  row.tabIndex = 0;
  row.setAttribute('role', 'button');
  row.dataset.device = device.name;
  markSelected(row, device.name === currentDevice);
  row.appendChild(el('span', 'device-name', device.name));
  row.appendChild(el('span', 'device-count', device.snapshots + ' snap(s)'));
  const choose = () => {
    selectDevice(device.name).catch(() => {});
  };
  row.addEventListener('click', choose);
  row.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    if (!event.repeat) choose();
  });
  return row;
}

async function refreshDevices() {
  const devices = await invoke('list_devices', {});
  const list = $('device-list');
  // Redrawing replaces the rows; a focused row hands its focus to its successor.
  const focused = list.contains(document.activeElement) ? document.activeElement.dataset.device : undefined;
  const rows = devices.map(deviceRow);
  if (rows.length === 0) rows.push(el('p', 'rows-empty', 'No devices yet.'));
  list.replaceChildren(...rows);
  if (focused !== undefined) {
    const again = rows.find((row) => row.dataset.device === focused);
    if (again) again.focus();
  }
}

function updateDiffButton() {
  $('diff-snaps-btn').disabled = selectedSnaps.length !== 2;
}

function snapshotRow(snap) {
  const row = el('label', 'row snap-row');
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.checked = selectedSnaps.includes(snap.id);
  box.addEventListener('change', () => {
    if (box.checked) {
      if (!selectedSnaps.includes(snap.id)) selectedSnaps.push(snap.id);
    } else {
      selectedSnaps = selectedSnaps.filter((id) => id !== snap.id);
    }
    updateDiffButton();
  });
  const text = el('span', 'snap-text');
  const taken = new Date(Number(snap.taken_unix) * 1000).toLocaleString();
  text.appendChild(el('span', 'snap-id', '#' + snap.id + '  ' + taken));
  if (snap.note !== '' && snap.note !== undefined && snap.note !== null) {
    text.appendChild(el('span', 'snap-note', ' — ' + snap.note));
    // A long note shows its first lines only; the whole note is the row's tooltip.
    row.title = String(snap.note);
  }
  row.appendChild(box);
  row.appendChild(text);
  return row;
}

// The heading's device name is one box of its own, so that it moves below
// "Snapshots —" as a whole and breaks only when it alone is wider than the row.
function showSnapTitle(name) {
  $('snap-title').replaceChildren(document.createTextNode('Snapshots — '), el('span', 'snap-device', name));
}

function showSnapshots(name, snaps) {
  showSnapTitle(name);
  $('snap-panel').hidden = false;
  selectedSnaps = snaps.slice(-2).map((s) => s.id);
  const rows = snaps
    .slice()
    .reverse()
    .map((s) => snapshotRow(s));
  $('snap-list').replaceChildren(...rows);
  updateDiffButton();
}

// When a list cannot be read, the snapshot panel shows the selected device
// with no snapshots: the rows of the device selected before would otherwise
// stay ticked, and "Compare selected" would send their ids for this device.
async function selectDevice(name) {
  currentDevice = name;
  try {
    await refreshDevices();
    showSnapshots(name, await invoke('list_snapshots', { device: name }));
  } catch (e) {
    for (const row of document.querySelectorAll('#device-list .device-row')) {
      markSelected(row, row.dataset.device === name);
    }
    showSnapshots(name, []);
    throw e;
  }
}

function addDevice() {
  ask(
    'Add device',
    'Device name',
    async (name) => {
      await invoke('add_device', { name });
      // Selecting the device redraws the list, which then shows the new device.
      await selectDevice(name);
    },
    true,
  );
}

async function addSnapshot() {
  if (!currentDevice) return;
  const device = currentDevice;
  let path;
  try {
    path = await pickFile();
  } catch (e) {
    return;
  }
  if (!path) return;
  ask('Snapshot note', 'Note (optional)', async (note) => {
    await invoke('add_snapshot', { device, file: path, note });
    // Selecting the device again redraws the device list with its new count.
    await selectDevice(device);
  });
}

// ---- comparing ----

// The window does not answer while the program compares, so the page first
// shows that it is at work (the result dimmed, a progress cursor) and lets
// that reach the screen before it calls.
function showComparing(comparing) {
  const results = document.querySelector('.results');
  const veil = $('comparing-veil');
  if (comparing) {
    results.setAttribute('aria-busy', 'true');
    const box = results.getBoundingClientRect();
    const top = Math.max(box.top, 0);
    Object.assign(veil.style, {
      left: box.left + 'px',
      top: top + 'px',
      width: box.width + 'px',
      height: Math.max(Math.min(box.bottom, window.innerHeight) - top, 0) + 'px',
    });
  } else {
    results.removeAttribute('aria-busy');
  }
  veil.classList.toggle('shown', comparing);
  document.documentElement.classList.toggle('comparing', comparing);
}

async function compare(command, args) {
  showComparing(true);
  try {
    await nextPaint();
    const out = await invoke(command, args);
    lastOut = out;
    showComparing(false);
    renderResult();
  } catch (e) {
    showComparing(false);
    report(errorText(e));
  }
}

// A picked path is shown from its end, so that the file name is in view; the
// whole path is the field's tooltip.
function showPath(field, path) {
  field.value = path;
  field.title = path;
  showPathEnd(field);
}

function showPathEnd(field) {
  field.scrollLeft = field.scrollWidth;
}

function quickDiff() {
  const oldPath = $('old-file').value;
  const newPath = $('new-file').value;
  if (oldPath === '' || newPath === '') {
    report('Pick both config files first.');
    return Promise.resolve();
  }
  return compare('quick_diff', { old: oldPath, new: newPath });
}

function diffSnapshots() {
  if (selectedSnaps.length !== 2) return Promise.resolve();
  const [from, to] = selectedSnaps.slice().sort((a, b) => a - b);
  return compare('diff_snapshots', { device: currentDevice, from, to });
}

// ---- the result view ----

function statCard(value, caption, tone) {
  const card = el('div', 'card');
  card.appendChild(el('div', tone ? 'num ' + tone : 'num', value));
  card.appendChild(el('div', 'cap', caption));
  return card;
}

function findingBlock(finding) {
  const block = el('div', 'finding sev-' + finding.severity);
  const head = el('div', 'finding-head');
  head.appendChild(el('span', 'badge', finding.severity));
  head.appendChild(el('span', 'msg', finding.message));
  block.appendChild(head);
  block.appendChild(el('div', 'finding-section', finding.section));
  if (finding.evidence && finding.evidence.length > 0) {
    block.appendChild(el('pre', 'evidence', finding.evidence.join('\n')));
  }
  return block;
}

// One template row per kind, cloned whole: a row then costs the page no script
// objects beyond the row itself, which matters for sections of many thousand lines.
const LINE_TEMPLATES = new Map();

function lineTemplate(kind) {
  let row = LINE_TEMPLATES.get(kind);
  if (!row) {
    row = el('div', kind === 'added' ? 'l add' : kind === 'removed' ? 'l del' : 'l');
    row.appendChild(el('span', 'sign', kind === 'added' ? '+' : kind === 'removed' ? MINUS : ' '));
    LINE_TEMPLATES.set(kind, row);
  }
  return row;
}

function lineRow(line) {
  const row = lineTemplate(line.kind).cloneNode(true);
  row.append(line.text);
  return row;
}

// A block far from the view keeps its rows undrawn and holds their place with
// the height they last had on screen (an estimate before that).
function showBlock(block) {
  block.style.height = '';
  block.classList.add('near');
}

function hideBlock(block, height) {
  if (height > 0) block.style.height = height + 'px';
  block.classList.remove('near');
}

const BLOCK_NEAR_VIEW = new IntersectionObserver(
  (entries) => {
    for (const entry of entries) {
      if (entry.isIntersecting) {
        showBlock(entry.target);
      } else if (entry.target.classList.contains('near')) {
        hideBlock(entry.target, entry.boundingClientRect.height);
      }
    }
  },
  { rootMargin: '1500px 0px' },
);

function lineBlock(lines, from) {
  const block = el('div', 'lines-block');
  const to = Math.min(from + ROWS_PER_BLOCK, lines.length);
  block.style.height = (to - from) * ROW_HEIGHT_GUESS + 'px';
  for (let i = from; i < to; i++) block.appendChild(lineRow(lines[i]));
  BLOCK_NEAR_VIEW.observe(block);
  return block;
}

// Fills a section's line block: the first block now, the others in later tasks
// while the section is still on the page. The section is marked busy until its
// last row is in.
function buildLines(details, container, lines) {
  // The first block is drawn at once, before the observer has had a look.
  showBlock(container.appendChild(lineBlock(lines, 0)));
  let next = ROWS_PER_BLOCK;
  if (next >= lines.length) return;
  details.setAttribute('aria-busy', 'true');
  const more = () => {
    if (!details.isConnected) return;
    const blocks = document.createDocumentFragment();
    for (let n = 0; n < BLOCKS_PER_TASK && next < lines.length; n++, next += ROWS_PER_BLOCK) {
      blocks.appendChild(lineBlock(lines, next));
    }
    container.appendChild(blocks);
    if (next < lines.length) {
      setTimeout(more, 0);
    } else {
      details.removeAttribute('aria-busy');
    }
  };
  setTimeout(more, 0);
}

function sectionBlock(section, open) {
  const details = el('details', 'section');
  const summary = document.createElement('summary');
  summary.appendChild(el('code', null, section.name));
  if (section.status === 'added') summary.appendChild(el('span', 'tag added', 'added'));
  if (section.status === 'removed') summary.appendChild(el('span', 'tag removed', 'removed'));
  if (section.reordered) summary.appendChild(el('span', 'tag reordered', 'reordered'));
  summary.appendChild(el('span', 'counts', '+' + section.added + ' ' + MINUS + section.removed));
  details.appendChild(summary);

  const lines = el('div', 'lines');
  details.appendChild(lines);
  // A closed section costs its summary line only; its rows are built once, on
  // first opening, and stay for every later opening.
  let built = false;
  const build = () => {
    if (built || !details.open) return;
    built = true;
    buildLines(details, lines, section.lines);
  };
  details.addEventListener('toggle', build);
  details.open = open;
  build();
  return details;
}

function renderResult() {
  const out = lastOut;
  const result = out.result;
  const counts = result.counts;

  $('empty').hidden = true;
  $('result').hidden = false;

  $('result-title').textContent = counts.sections_changed === 0 ? 'No configuration changes' : 'Configuration changes';
  $('result-sub').textContent = result.old_label + ' → ' + result.new_label + ' · ' + formatLabel(result.format);

  $('stat-cards').replaceChildren(
    statCard(counts.sections_changed, 'sections changed'),
    statCard('+' + counts.lines_added, 'lines added', 'ok'),
    statCard(MINUS + counts.lines_removed, 'lines removed', 'bad'),
    statCard(counts.findings_high, 'high findings', 'bad'),
    statCard(counts.findings_medium, 'medium findings', 'warn'),
  );

  $('findings').replaceChildren(...result.findings.map(findingBlock));

  const changed = result.sections.filter((s) => s.status !== 'unchanged');
  const open = changed.length <= MAX_OPEN_SECTIONS;
  $('sections-title').hidden = changed.length === 0;
  BLOCK_NEAR_VIEW.disconnect();
  $('sections').replaceChildren(...changed.slice(0, MAX_DRAWN_SECTIONS).map((s) => sectionBlock(s, open)));

  $('open-report').hidden = !out.report;
  $('open-csv').hidden = !out.csv;
}

// ---- copying ----

// Rows far from the view are not drawn, and the web view copies only what is
// drawn. So a copy that takes in line rows is written here from the rows
// themselves, drawn or not: in document order, each selected row as it shows
// (sign and text) on a line of its own, evidence blocks as they are.
// A copy of anything else is the web view's own.
function copiedText(range) {
  const parts = [];
  let tookRows = false;
  for (const node of document.querySelectorAll('.evidence, #sections details[open] > .lines')) {
    if (!range.intersectsNode(node)) continue;
    if (node.classList.contains('evidence')) {
      parts.push(textWithin(range, node));
      continue;
    }
    tookRows = true;
    for (const block of node.children) {
      if (holdsWhole(range, block)) {
        for (const row of block.children) parts.push(row.textContent);
      } else if (range.intersectsNode(block)) {
        for (const row of block.children) {
          if (range.intersectsNode(row)) parts.push(textWithin(range, row));
        }
      }
    }
  }
  return tookRows ? parts.join('\n') : null;
}

function holdsWhole(range, node) {
  const whole = document.createRange();
  whole.selectNode(node);
  return (
    range.compareBoundaryPoints(Range.START_TO_START, whole) <= 0 &&
    range.compareBoundaryPoints(Range.END_TO_END, whole) >= 0
  );
}

// The text of `node` that lies inside `range`, read from the document, not
// from what is drawn.
function textWithin(range, node) {
  const part = document.createRange();
  part.selectNodeContents(node);
  if (range.compareBoundaryPoints(Range.START_TO_START, part) > 0) part.setStart(range.startContainer, range.startOffset);
  if (range.compareBoundaryPoints(Range.END_TO_END, part) < 0) part.setEnd(range.endContainer, range.endOffset);
  return part.toString();
}

function copySelection(event) {
  const selection = document.getSelection();
  if (!selection || selection.rangeCount === 0 || selection.isCollapsed || !event.clipboardData) return;
  const text = copiedText(selection.getRangeAt(0));
  if (text === null) return;
  event.clipboardData.setData('text/plain', text);
  event.preventDefault();
}

// ---- wiring ----

document.addEventListener('click', (event) => {
  const target = event.target instanceof Element ? event.target : null;
  if (!target) return;
  const closer = target.closest('[data-close]');
  if (closer) {
    const dialog = $(closer.getAttribute('data-close'));
    if (dialog && dialog.open) dialog.close();
    return;
  }
  const picker = target.closest('[data-pick]');
  if (picker) {
    const field = $(picker.getAttribute('data-pick'));
    pickFile()
      .then((path) => {
        if (path && field) showPath(field, path);
      })
      .catch(() => {});
  }
});

document.addEventListener('copy', copySelection);
$('prompt-form').addEventListener('submit', submitPrompt);
$('quick-diff-btn').addEventListener('click', (event) => {
  whileIdle(event.currentTarget, quickDiff);
});
$('add-device-btn').addEventListener('click', addDevice);
$('add-snap-btn').addEventListener('click', (event) => {
  whileIdle(event.currentTarget, addSnapshot);
});
$('diff-snaps-btn').addEventListener('click', (event) => {
  whileIdle(event.currentTarget, diffSnapshots);
});
$('open-report').addEventListener('click', () => {
  if (lastOut && lastOut.report) openPath(lastOut.report);
});
$('open-csv').addEventListener('click', () => {
  if (lastOut && lastOut.csv) openPath(lastOut.csv);
});

for (const field of [$('old-file'), $('new-file')]) {
  // WebKit scrolls a field back to its start once it has lost focus, and when
  // its width changes.
  field.addEventListener('blur', () => setTimeout(() => showPathEnd(field), 0));
}
window.addEventListener('resize', () => {
  showPathEnd($('old-file'));
  showPathEnd($('new-file'));
});

refreshDevices().catch(() => {});
