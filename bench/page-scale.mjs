#!/usr/bin/env node
// How the real window copes with large comparisons. For generated IOS pairs of
// about 5,000 and 130,000 lines a side it prints:
//   - the command's own time, through pelmora-dispatch (best of three);
//   - click to painted: measured in the page, from the click on "Compare" to
//     two animation frames after the result view's text changed;
//   - the legs of that wait: from the click to the call (the page paints its
//     busy look first), the command inside the window (from its opening the
//     old file to its last report file, read from the window's system calls
//     with strace when it is installed), the crossing (from there until the
//     answer text is in the page), parsing the answer, drawing it
//     (renderResult) and painting it;
//   - opening the largest drawn section: from the click on its summary to two
//     animation frames after it was drawn open;
//   - the web process's peak resident memory (VmHWM) over the session.
//
//   node bench/page-scale.mjs [PELMORA_BINARY...]
//
// With several binaries (say a copy of an older build and the current one) the
// windows take turns on each pair, so that they are compared side by side under
// the same load. The generator and pelmora-dispatch come from $BUILD_DIR/bin
// (default build/bin), the window from build/bin/pelmora unless binaries are
// given. Needs Xvfb and WebKitWebDriver, as the page tests do. Every window is
// a fresh session, so that the memory peak belongs to that pair alone.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startPelmora } from '../app/tests/support/pelmora-session.mjs';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const buildDir = path.resolve(repoRoot, process.env.BUILD_DIR ?? 'build');
const bin = (name) => path.join(buildDir, 'bin', name);
const binaries = process.argv.length > 2 ? process.argv.slice(2).map((b) => path.resolve(b)) : [bin('pelmora')];
const ROUNDS = 3;

// Generator scales that give about 5,000 and about 130,000 lines a side.
const PAIRS = [
  { label: '~5k lines', scale: '0.026' },
  { label: '~130k lines', scale: '0.66' },
];
const LONG = 300000;

function lineCount(file) {
  let n = 0;
  for (const byte of readFileSync(file)) if (byte === 10) n++;
  return n;
}

function commandTime(dataHome, oldFile, newFile) {
  const args = ['quick_diff', JSON.stringify({ old: oldFile, new: newFile })];
  let best = Infinity;
  for (let i = 0; i < 3; i++) {
    const start = process.hrtime.bigint();
    execFileSync(bin('pelmora-dispatch'), args, {
      env: { ...process.env, XDG_DATA_HOME: dataHome },
      maxBuffer: 1 << 30,
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6);
  }
  return best;
}

// The web process of this session: the one WebKitWebProcess whose
// environment carries the session's own data folder.
function webProcessPeakKiB(dataHome) {
  const marker = `XDG_DATA_HOME=${dataHome}`;
  let peak = 0;
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const cmd = readFileSync(`/proc/${pid}/cmdline`, 'latin1').split('\0')[0];
      if (!cmd.endsWith('WebKitWebProcess')) continue;
      if (!readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0').includes(marker)) continue;
      const hwm = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'latin1'));
      if (hwm) peak = Math.max(peak, Number(hwm[1]));
    } catch {
      // The process ended while we looked.
    }
  }
  return peak;
}

// The window's own process (not WebKit's) of this session.
function windowPid(binary, dataHome) {
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (readlinkSync(`/proc/${pid}/exe`) !== binary) continue;
      if (readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0').includes(`XDG_DATA_HOME=${dataHome}`)) return pid;
    } catch {
      // Not ours, or gone.
    }
  }
  return null;
}

// Follows the window's file system calls with their wall-clock times, when
// strace is there; stop() returns the lines.
function traceFiles(pid) {
  let tracer;
  try {
    execFileSync('strace', ['-V'], { stdio: 'ignore' });
    tracer = spawn('strace', ['-ttt', '-e', 'trace=openat,rename,renameat,renameat2', '-p', pid], {
      stdio: ['ignore', 'ignore', 'pipe'],
    });
  } catch {
    return { stop: async () => null };
  }
  let log = '';
  tracer.stderr.on('data', (chunk) => (log += chunk));
  return {
    stop: async () => {
      const ended = new Promise((resolve) => tracer.once('exit', resolve));
      tracer.kill('SIGINT');
      await ended;
      return log.split('\n');
    },
  };
}

// The command inside the window for one round: from opening the old file to
// the last report file put in place, in page time.
function commandSpan(trace, round, oldFile) {
  if (!trace) return null;
  const inRound = trace
    .map((line) => [Number(line.split(' ')[0]) * 1000 - round.origin, line])
    .filter(([t]) => t >= round.sent && t <= round.arrived);
  const opened = inRound.find(([, line]) => line.includes('openat(') && line.includes(oldFile));
  const renames = inRound.filter(([, line]) => /^\S+ rename/.test(line));
  if (!opened || renames.length === 0) return null;
  return { start: opened[0], end: renames[renames.length - 1][0] };
}

// Installs the page-side stopwatch: a capturing click listener notes the time
// of a click on the watched element; the first change under #result after it,
// then two animation frames, stop the watch. The bridge, the JSON reader and
// renderResult are wrapped to note the legs in between.
const STOPWATCH = `
  window.__watch = { start: 0, end: 0, answered: 0 };
  const w = window.__watch;
  w.origin = performance.timeOrigin;
  const realBridge = pelmoraBridge;
  window.pelmoraBridge = () => {
    const bridge = realBridge();
    return {
      dialog: bridge.dialog,
      opener: bridge.opener,
      invoke: (name, args) => {
        if (name === 'quick_diff') w.sent = performance.now();
        return Promise.resolve(bridge.invoke(name, args)).then((value) => {
          w.answered = performance.now();
          return value;
        });
      },
    };
  };
  // The bridge parses the answer text as it arrives.
  const parse = JSON.parse;
  JSON.parse = function (text, reviver) {
    const arrived = performance.now();
    const value = parse.call(JSON, text, reviver);
    if (typeof text === 'string' && text.length > 1000) Object.assign(w, { arrived, parsed: performance.now() });
    return value;
  };
  const render = renderResult;
  window.renderResult = () => {
    w.renderStart = performance.now();
    render();
    w.renderEnd = performance.now();
  };
  const stopAfterPaint = () => requestAnimationFrame(() => requestAnimationFrame(() => { w.end = performance.now(); }));
  document.addEventListener('click', (event) => {
    if (w.armed && event.target.closest(w.armed)) { w.start = performance.now(); w.armed = null; w.waiting = true; }
  }, true);
  new MutationObserver(() => {
    if (w.waiting && w.mode === 'result') { w.waiting = false; stopAfterPaint(); }
  }).observe(document.getElementById('result'), { childList: true, subtree: true, characterData: true });
  document.addEventListener('toggle', (event) => {
    if (w.waiting && w.mode === 'section' && event.target.open) { w.waiting = false; stopAfterPaint(); }
  }, true);
`;

const paint = 'return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));';

async function compareOnce(app, oldFile, newFile) {
  await app.execute(
    `document.getElementById('old-file').value = arguments[0];
     document.getElementById('new-file').value = arguments[1];
     Object.assign(window.__watch, { armed: '#quick-diff-btn', mode: 'result', end: 0, answered: 0 });`,
    [oldFile, newFile],
  );
  await app.click(await app.find('#quick-diff-btn'));
  const clickToPaint = await app.waitUntil('const w = window.__watch; return w.end > 0 && w.end - w.start;', LONG);
  const w = await app.execute('const w = window.__watch; return { ...w };');
  // Lets the button's busy mark go before the next click.
  await app.execute(paint);
  await app.execute(paint);
  return {
    clickToPaint,
    clickToAnswer: w.answered - w.start,
    legs: {
      toCall: w.sent - w.start,
      callToText: w.arrived - w.sent,
      parse: w.parsed - w.arrived,
      render: w.renderEnd - w.renderStart,
      paint: w.end - w.renderEnd,
    },
    round: { origin: w.origin, sent: w.sent, arrived: w.arrived },
  };
}

async function openLargest(app) {
  await app.execute("Object.assign(window.__watch, { armed: '#bench-largest', mode: 'section', end: 0 });");
  await app.click(await app.find('#bench-largest'));
  return app.waitUntil('const w = window.__watch; return w.end > 0 && w.end - w.start;', LONG);
}

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function measureWindow(binary, dataHome, oldFile, newFile, warmFolder) {
  const app = await startPelmora({ binary, dataHome });
  try {
    await app.waitUntil("return typeof renderResult === 'function'");
    await app.execute(STOPWATCH);
    // The window's first paints of the result view cost the same for any size.
    await compareOnce(app, path.join(warmFolder, 'old.cfg'), path.join(warmFolder, 'new.cfg'));
    const pid = windowPid(binary, dataHome);
    const tracer = pid ? traceFiles(pid) : { stop: async () => null };
    const rounds = [];
    for (let i = 0; i < ROUNDS; i++) rounds.push(await compareOnce(app, oldFile, newFile));
    const trace = await tracer.stop();
    for (const r of rounds) {
      const span = commandSpan(trace, r.round, oldFile);
      r.legs.command = span ? span.end - span.start : NaN;
      r.legs.crossing = span ? r.round.arrived - span.end : NaN;
    }

    // The largest drawn section, scrolled into view, then opened by a click on its summary.
    const largest = await app.execute(`
      const drawn = lastOut.result.sections.filter((s) => s.status !== 'unchanged').slice(0, 200);
      let best = 0;
      drawn.forEach((s, i) => { if (s.lines.length > drawn[best].lines.length) best = i; });
      const details = document.querySelectorAll('#sections > details')[best];
      details.open = false;
      details.scrollIntoView({ block: 'start' });
      details.querySelector('summary').id = 'bench-largest';
      return { lines: drawn[best].lines.length, drawn: drawn.length, rows: document.querySelectorAll('#sections .l').length };`);
    await app.execute(paint);
    const openToPaint = await openLargest(app);
    // Every row in, then closed and opened again.
    await app.waitUntil("return !document.querySelector('#sections [aria-busy]')", LONG);
    const rowsAfterOpen = await app.execute("return document.querySelectorAll('#sections .l').length;");
    await app.click(await app.find('#bench-largest'));
    await app.execute(paint);
    const reopenToPaint = await openLargest(app);
    const legs = {};
    for (const leg of Object.keys(rounds[0].legs)) legs[leg] = median(rounds.map((r) => r.legs[leg]));
    return {
      clickToPaint: median(rounds.map((r) => r.clickToPaint)),
      clickToAnswer: median(rounds.map((r) => r.clickToAnswer)),
      legs,
      openToPaint,
      reopenToPaint,
      largest,
      rowsAfterOpen,
      peakKiB: webProcessPeakKiB(dataHome),
    };
  } finally {
    await app.close();
  }
}

const fmt = (ms) => `${(ms / 1000).toFixed(2)} s`;

const work = mkdtempSync(path.join(tmpdir(), 'pelmora-page-scale-'));
try {
  const warmFolder = mkdtempSync(path.join(work, 'warm-'));
  writeFileSync(path.join(warmFolder, 'old.cfg'), 'hostname lab\n!\ninterface Gi1\n description a\n!\nend\n');
  writeFileSync(path.join(warmFolder, 'new.cfg'), 'hostname lab\n!\ninterface Gi1\n description b\n!\nend\n');
  const rows = [];
  for (const pair of PAIRS) {
    const folder = mkdtempSync(path.join(work, 'pair-'));
    execFileSync(bin('pelmora-genconfig'), ['ios', folder, pair.scale]);
    const oldFile = path.join(folder, 'old.cfg');
    const newFile = path.join(folder, 'new.cfg');
    const command = commandTime(mkdtempSync(path.join(work, 'data-')), oldFile, newFile);
    // The windows under comparison take turns on the same pair.
    for (const binary of binaries) {
      const dataHome = mkdtempSync(path.join(work, 'data-'));
      const seen = await measureWindow(binary, dataHome, oldFile, newFile, warmFolder);
      rows.push({ pair, binary, lines: lineCount(oldFile), command, ...seen });
    }
  }

  const verdict = (ok) => (ok ? 'met' : 'MISSED');
  console.log(`window binaries: ${binaries.map((b, i) => `[${i}] ${b}`).join('  ')}`);
  console.log(`click figures: median of ${ROUNDS} clicks, after one warm-up comparison`);
  console.log(
    'pair         bin  lines/side  command  click→answer  click→painted  goal 1.5×cmd+0.3s  largest section  open→painted  reopen→painted  rows built (closed/opened)  web peak RSS',
  );
  for (const r of rows) {
    const goal = 1.5 * r.command + 300;
    console.log(
      [
        r.pair.label.padEnd(11),
        `[${binaries.indexOf(r.binary)}]`.padStart(4),
        String(r.lines).padStart(10),
        fmt(r.command).padStart(7),
        fmt(r.clickToAnswer).padStart(12),
        fmt(r.clickToPaint).padStart(13),
        `${fmt(goal)} ${verdict(r.clickToPaint <= goal)}`.padStart(17),
        `${r.largest.lines} lines`.padStart(15),
        `${fmt(r.openToPaint)} ${verdict(r.openToPaint <= 2000)}`.padStart(13),
        fmt(r.reopenToPaint).padStart(14),
        `${r.largest.rows}/${r.rowsAfterOpen}`.padStart(26),
        `${(r.peakKiB / 1024).toFixed(0)} MiB ${verdict(r.peakKiB < 500 * 1024)}`.padStart(12),
      ].join('  '),
    );
  }
  const ms = (value) => (Number.isFinite(value) ? `${Math.round(value)}` : '-').padStart(6);
  console.log('\nlegs of click→painted, ms (median of the clicks; command and crossing need strace):');
  console.log('pair         bin  to call  command  crossing   parse  render   paint');
  for (const r of rows) {
    const l = r.legs;
    console.log(
      [
        r.pair.label.padEnd(11),
        `[${binaries.indexOf(r.binary)}]`.padStart(4),
        ms(l.toCall).padStart(7),
        ms(l.command).padStart(7),
        ms(l.crossing).padStart(8),
        ms(l.parse).padStart(7),
        ms(l.render).padStart(7),
        ms(l.paint).padStart(7),
      ].join('  '),
    );
  }
} finally {
  rmSync(work, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}
