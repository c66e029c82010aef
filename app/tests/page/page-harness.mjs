// Shared steps of the page tests: start the real window, put recorders around the
// bridge functions the page uses, and read back what the page shows.
//
// The native file dialog and message box cannot be driven, so `instrument`
// stands in a queue of chosen paths for the file dialog and a recorder for
// alert and the opener; the commands reach the real program.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startPelmora } from '../support/pelmora-session.mjs';

export const fixturesDir = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures');
export const screenshotDir = process.env.PELMORA_SCREENSHOTS ?? path.join(tmpdir(), 'pelmora-screenshots');

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Starts Pelmora with a fresh data folder and the recorders installed.
export async function openPelmora() {
  const app = await startPelmora();
  await app.waitUntil("return typeof renderResult === 'function' && typeof refreshDevices === 'function'");
  await instrument(app);
  app.configDir = mkdtempSync(path.join(app.tempRoot, 'configs-'));
  return app;
}

// Ends the program. WebKit's processes may still be writing their shader cache
// into the session's temp folder while it is removed; that folder is then
// removed again with retries rather than failing the test file.
export async function closePelmora(app) {
  if (!app) return;
  try {
    await app.close();
  } catch (error) {
    if (error.code !== 'ENOTEMPTY') throw error;
    rmSync(app.tempRoot, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

// The window's bridge object is frozen; the page reaches it through its
// function pelmoraBridge, so the stand-ins go there. Commands still go to the
// real bridge, only recorded on the way.
export async function instrument(app) {
  await app.execute(`
    const rec = { calls: [], pending: 0, alerts: [], opened: [], picks: [], pickRequests: [] };
    window.__rec = rec;
    const real = window.__PELMORA__;
    const standIn = {
      invoke(name, args) {
        rec.calls.push({ name, args: JSON.parse(JSON.stringify(args === undefined ? null : args)) });
        rec.pending++;
        const settle = () => { rec.pending--; };
        const answer = Promise.resolve(real.invoke(name, args));
        answer.then(settle, settle);
        return answer;
      },
      dialog: {
        open(options) {
          rec.pickRequests.push(JSON.parse(JSON.stringify(options)));
          return Promise.resolve(rec.picks.length > 0 ? rec.picks.shift() : null);
        },
      },
      opener: {
        openPath(p) {
          rec.opened.push(p);
          return Promise.resolve();
        },
      },
    };
    window.pelmoraBridge = () => standIn;
    window.alert = (text) => { rec.alerts.push(String(text)); };
  `);
}

// Paths the next file dialogs "choose", in order; null stands for a cancelled dialog.
export function queuePicks(app, ...paths) {
  return app.execute('window.__rec.picks.push(...arguments[0]);', [paths]);
}

export function recorded(app) {
  return app.execute('return JSON.parse(JSON.stringify(window.__rec));');
}

export async function callsOf(app, name) {
  return (await recorded(app)).calls.filter((call) => call.name === name);
}

export async function clearRecords(app) {
  await app.execute(
    'const r = window.__rec; r.calls.length = 0; r.alerts.length = 0; r.opened.length = 0; r.pickRequests.length = 0;',
  );
}

// Waits until no command call of the page is outstanding. The page starts its
// calls synchronously from the click handlers, so a check made after a click
// sees the call it caused.
export async function settle(app) {
  await app.waitUntil('return window.__rec.pending === 0');
  // A chain of calls continues in a microtask; one more round trip lets it start.
  await app.waitUntil('return window.__rec.pending === 0');
}

// Waits until the work started by a click on this button has ended: the page
// marks the button busy from the click until its result is painted.
export async function untilIdle(app, css) {
  await app.waitUntil(`return !document.querySelector(${JSON.stringify(css)}).hasAttribute('aria-busy')`);
  await settle(app);
}

export const KEY = { tab: '\uE004', enter: '\uE007', space: ' ' };

// Presses keys one after another on whatever has the focus, as a user would.
export function pressKeys(app, ...keys) {
  const actions = keys.flatMap((key) => [
    { type: 'keyDown', value: key },
    { type: 'keyUp', value: key },
  ]);
  return app.request('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
}

// The focused element, named by its id, else by its device name or its tag and class.
export function focused(app) {
  return app.execute(`
    const a = document.activeElement;
    if (!a || a === document.body) return 'body';
    if (a.id) return '#' + a.id;
    if (a.dataset.device !== undefined) return 'device ' + a.dataset.device;
    if (a.dataset.pick !== undefined) return 'pick ' + a.dataset.pick;
    if (a.closest('.snap-row')) return 'snapshot ' + a.closest('.snap-row').textContent.split(' ')[0];
    if (a.closest('#sections summary')) return 'section ' + a.querySelector('code').textContent;
    return a.tagName.toLowerCase() + '.' + a.className;
  `);
}

export async function clickCss(app, css) {
  await app.click(await app.find(css));
}

// The config file `name` in the test's own folder, holding `text`.
export function writeConfig(app, name, text) {
  const file = path.join(app.configDir, name);
  writeFileSync(file, text);
  return file;
}

// One of the fixture exports, copied into the test's own folder as `name`.
export function writeFixture(app, fixture, name = fixture) {
  return writeConfig(app, name, readFileSync(path.join(fixturesDir, fixture)));
}

// A Cisco export with one interface section per description: changing the
// descriptions between two exports changes exactly those sections.
export function ciscoWithInterfaces(descriptions) {
  const blocks = descriptions.map((d, i) => `interface GigabitEthernet1/${i + 1}\n description ${d}\n!\n`);
  return `hostname lab-sw\n!\n${blocks.join('')}end\n`;
}

// The window's picture can lag the page by a frame or two; a screenshot is
// taken once the page has painted its latest state.
export function nextPaint(app) {
  return app.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
}

export async function screenshot(app, name) {
  mkdirSync(screenshotDir, { recursive: true });
  await nextPaint(app);
  await app.screenshot(path.join(screenshotDir, name));
}

export async function elementScreenshot(app, css, name) {
  mkdirSync(screenshotDir, { recursive: true });
  const id = await app.find(css);
  const png = await app.request('GET', `/element/${id}/screenshot`);
  writeFileSync(path.join(screenshotDir, name), Buffer.from(png, 'base64'));
}

// ---- what the page shows ----

export function library(app) {
  return app.execute(`
    const $ = (id) => document.getElementById(id);
    return {
      deviceListText: $('device-list').textContent.trim(),
      devices: [...document.querySelectorAll('#device-list .device-row')].map((row) => ({
        name: row.querySelector('.device-name').textContent,
        count: row.querySelector('.device-count').textContent,
        selected: row.classList.contains('selected'),
      })),
      snapPanelHidden: $('snap-panel').hidden,
      snapTitle: $('snap-title').textContent,
      snaps: [...document.querySelectorAll('#snap-list label')].map((row) => ({
        text: row.textContent,
        checked: row.querySelector('input[type=checkbox]').checked,
        markup: row.querySelectorAll('b, i, img, script').length,
      })),
      selectedSnaps: selectedSnaps.slice(),
      currentDevice,
      diffDisabled: $('diff-snaps-btn').disabled,
    };
  `);
}

export function prompt(app) {
  return app.execute(`
    const $ = (id) => document.getElementById(id);
    return {
      open: $('prompt-dialog').open,
      title: $('prompt-title').textContent,
      label: $('prompt-label').firstChild.nodeValue,
      value: $('prompt-input').value,
      required: $('prompt-input').required,
      errorHidden: $('prompt-error').hidden,
      // Not named "error": the session client reads a member of that name as a WebDriver error.
      errorLine: $('prompt-error').textContent,
    };
  `);
}

// What the result view shows, as the user sees it: a closed section is read as
// it shows once opened (its rows are built on first opening), then closed
// again; `open` tells how the section was drawn.
export function resultView(app) {
  return app.executeAsync(`
    const done = arguments[arguments.length - 1];
    const $ = (id) => document.getElementById(id);
    const text = (node) => (node ? node.textContent : null);
    const details = [...$('sections').children];
    const drawnOpen = details.map((d) => d.open);
    const closed = details.filter((d) => !d.open);
    for (const d of closed) d.open = true;
    const built = () =>
      details.every((d) => !d.querySelector('.lines') || d.querySelector('.lines').children.length > 0) &&
      !$('sections').querySelector('[aria-busy]');
    const read = () => ({
      emptyHidden: $('empty').hidden,
      resultHidden: $('result').hidden,
      title: $('result-title').textContent,
      sub: $('result-sub').textContent,
      cards: [...$('stat-cards').children].map((card) => ({
        num: text(card.querySelector('.num')),
        cap: text(card.querySelector('.cap')),
        color: getComputedStyle(card.querySelector('.num')).color,
      })),
      findings: [...$('findings').children].map((f) => ({
        className: f.className,
        badge: text(f.querySelector('.badge')),
        message: text(f.querySelector('.msg')),
        section: text(f.querySelector('.finding-section')),
        evidence: text(f.querySelector('pre')),
      })),
      sectionsTitleHidden: $('sections-title').hidden,
      sectionsTitle: $('sections-title').textContent,
      sections: details.map((d, i) => ({
        tag: d.tagName.toLowerCase(),
        open: drawnOpen[i],
        name: text(d.querySelector('summary code')),
        tags: [...d.querySelectorAll('summary .tag')].map((t) => t.textContent),
        counts: text(d.querySelector('summary .counts')),
        lines: [...d.querySelectorAll('.l')].map((l) => ({
          className: l.className,
          sign: text(l.querySelector('.sign')),
          text: l.textContent.slice(text(l.querySelector('.sign')).length),
        })),
      })),
      markupInResult: $('result').querySelectorAll('b, i, img, script').length,
      reportHidden: $('open-report').hidden,
      csvHidden: $('open-csv').hidden,
    });
    const finish = () => {
      const view = read();
      for (const d of closed) d.open = false;
      done(view);
    };
    const poll = () => (built() ? finish() : setTimeout(poll, 10));
    poll();
  `);
}

// What the page must show for a comparison answer, derived from the answer
// itself by the drawing rules (texts as they arrive, signs, tags).
export function expectedSections(out) {
  const changed = out.result.sections.filter((s) => s.status !== 'unchanged');
  return changed.slice(0, 200).map((s) => ({
    tag: 'details',
    open: changed.length <= 12,
    name: s.name,
    tags: [...(s.status === 'added' || s.status === 'removed' ? [s.status] : []), ...(s.reordered ? ['reordered'] : [])],
    counts: `+${s.added} \u2212${s.removed}`,
    lines: s.lines.map((l) => ({
      className: l.kind === 'added' ? 'l add' : l.kind === 'removed' ? 'l del' : 'l',
      sign: l.kind === 'added' ? '+' : l.kind === 'removed' ? '\u2212' : ' ',
      text: l.text,
    })),
  }));
}

export function expectedFindings(out) {
  return out.result.findings.map((f) => ({
    className: `finding sev-${f.severity}`,
    badge: f.severity,
    message: f.message,
    section: f.section,
    evidence: f.evidence.length > 0 ? f.evidence.join('\n') : null,
  }));
}
