// Quick diffs from the page to the program and back: the path fields, the drawn
// result, the report buttons, a failed comparison, and the open/closed rule of
// the changed sections.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import {
  KEY,
  callsOf,
  ciscoWithInterfaces,
  clearRecords,
  clickCss,
  closePelmora,
  expectedFindings,
  expectedSections,
  fixturesDir,
  openPelmora,
  pressKeys,
  queuePicks,
  recorded,
  resultView,
  screenshot,
  settle,
  untilIdle,
  writeConfig,
  writeFixture,
} from './page-harness.mjs';

const INK = 'rgb(46, 42, 36)';
const OK = 'rgb(46, 125, 79)';
const BAD = 'rgb(179, 64, 31)';
const WARN = 'rgb(154, 107, 52)';

describe('quick diff', () => {
  let app;
  let beforeCfg;
  let afterCfg;

  before(async () => {
    app = await openPelmora();
    beforeCfg = writeFixture(app, 'before.cfg');
    // The file name becomes the label: markup in it must show as text.
    afterCfg = writeFixture(app, 'after.cfg', 'after<b>.cfg');
  });
  after(() => closePelmora(app));

  async function pick(field, file) {
    await queuePicks(app, file);
    const before = (await recorded(app)).pickRequests.length;
    await clickCss(app, `[data-pick="${field}"]`);
    await app.waitUntil(`return window.__rec.pickRequests.length === ${before + 1}`);
    await settle(app);
  }

  const fields = () =>
    app.execute("return [document.getElementById('old-file').value, document.getElementById('new-file').value];");

  async function compare() {
    await clickCss(app, '#quick-diff-btn');
    await untilIdle(app, '#quick-diff-btn');
  }

  // Holds the program's answers to quick_diff back until releaseHeld();
  // `atCall` is script that runs in the page as each call is made.
  const holdAnswers = (atCall = '') =>
    app.execute(`
      const standIn = pelmoraBridge();
      const invoke = standIn.invoke;
      window.__unhold = () => { standIn.invoke = invoke; };
      window.__held = [];
      standIn.invoke = (name, args) => {
        if (name !== 'quick_diff') return invoke(name, args);
        ${atCall}
        const answer = invoke(name, args);
        return new Promise((resolve) => window.__held.push(() => resolve(answer)));
      };`);
  const releaseHeld = () => app.execute('window.__held.forEach((release) => release()); window.__held.length = 0;');
  const stopHolding = () => app.execute('window.__unhold(); window.__held.forEach((release) => release());');

  it('asks for both files before calling anything', async () => {
    await clearRecords(app);
    await compare();
    await pick('old-file', beforeCfg);
    await pick('new-file', null); // cancelled: the field stays empty
    assert.deepEqual(await fields(), [beforeCfg, '']);
    await compare();
    const { alerts, calls, pickRequests } = await recorded(app);
    assert.deepEqual(alerts, ['Pick both config files first.', 'Pick both config files first.']);
    assert.deepEqual(calls, []);
    assert.deepEqual(pickRequests[0], {
      filters: [{ name: 'Config', extensions: ['cfg', 'conf', 'txt', 'log', '*'] }],
      multiple: false,
    });
    assert.equal((await resultView(app)).resultHidden, true);
  });

  it('names the path fields and their "…" buttons for assistive technology, showing what it showed', async () => {
    const cases = [
      { css: '#old-file', label: 'Old configuration file', role: 'textbox', placeholder: 'before.cfg' },
      { css: '[data-pick="old-file"]', label: 'Choose the old configuration file', role: 'button', text: '\u2026' },
      { css: '#new-file', label: 'New configuration file', role: 'textbox', placeholder: 'after.cfg' },
      { css: '[data-pick="new-file"]', label: 'Choose the new configuration file', role: 'button', text: '\u2026' },
    ];
    for (const c of cases) {
      const id = await app.find(c.css);
      assert.equal(await app.request('GET', `/element/${id}/computedlabel`), c.label, c.css);
      assert.equal(await app.request('GET', `/element/${id}/computedrole`), c.role, c.css);
      if (c.text) assert.equal(await app.text(id), c.text, c.css);
      if (c.placeholder) assert.equal(await app.attribute(id, 'placeholder'), c.placeholder, c.css);
    }
  });

  it('keeps a picked path when a later pick is cancelled', async () => {
    await pick('new-file', afterCfg);
    await pick('old-file', null);
    assert.deepEqual(await fields(), [beforeCfg, afterCfg]);
  });

  it('draws the counts, findings and changed sections of the answer', async () => {
    await clearRecords(app);
    await compare();
    const { calls, alerts } = await recorded(app);
    assert.deepEqual(calls, [{ name: 'quick_diff', args: { old: beforeCfg, new: afterCfg } }]);
    assert.deepEqual(alerts, [], 'nothing from the answer ran as markup');

    const out = await app.execute('return lastOut;');
    const counts = out.result.counts;
    assert.ok(counts.findings_high > 0, 'the fixture raises high findings');
    const view = await resultView(app);
    assert.equal(view.emptyHidden, true);
    assert.equal(view.resultHidden, false);
    assert.equal(view.title, 'Configuration changes');
    assert.equal(view.sub, 'before.cfg → after<b>.cfg · Cisco IOS / IOS-XE');
    assert.deepEqual(view.cards, [
      { num: `${counts.sections_changed}`, cap: 'sections changed', color: INK },
      { num: `+${counts.lines_added}`, cap: 'lines added', color: OK },
      { num: `\u2212${counts.lines_removed}`, cap: 'lines removed', color: BAD },
      { num: `${counts.findings_high}`, cap: 'high findings', color: BAD },
      { num: `${counts.findings_medium}`, cap: 'medium findings', color: WARN },
    ]);
    assert.deepEqual(view.findings, expectedFindings(out));
    assert.ok(
      view.findings.some((f) => f.message === 'Unencrypted management access (telnet/HTTP) was opened.'),
      'the telnet finding is drawn',
    );
    assert.equal(view.sectionsTitleHidden, false);
    assert.equal(view.sectionsTitle, 'Changed sections');
    assert.deepEqual(view.sections, expectedSections(out));
    const added = view.sections.find((s) => s.name === 'interface <i>Gi0/9</i>');
    assert.deepEqual(added?.tags, ['added']);
    assert.deepEqual(added?.lines, [
      { className: 'l add', sign: '+', text: 'description <img src=x onerror=alert(1)>' },
    ]);
    assert.equal(view.markupInResult, 0);

    assert.equal(view.reportHidden, false);
    assert.equal(view.csvHidden, false);
    assert.equal(path.basename(out.report), 'report.html');
    assert.equal(path.basename(out.csv), 'changes.csv');
    assert.ok(existsSync(out.report) && existsSync(out.csv), 'the answer names the written files');
    assert.ok(out.report.startsWith(path.join(app.dataHome, 'Quorvane', 'Pelmora', 'reports') + path.sep));

    await clickCss(app, '#open-report');
    await clickCss(app, '#open-csv');
    assert.deepEqual((await recorded(app)).opened, [out.report, out.csv]);
    await screenshot(app, 'result-with-findings.png');
    await app.execute("document.getElementById('sections-title').scrollIntoView();");
    await screenshot(app, 'result-changed-sections.png');
    await app.execute('window.scrollTo(0, 0);');
  });

  it('keeps the earlier result and its buttons when a comparison fails', async () => {
    const earlier = await resultView(app);
    const earlierOut = await app.execute('return lastOut;');
    const missing = path.join(app.configDir, 'gone.cfg');
    await pick('old-file', missing);
    await clearRecords(app);
    await compare();
    const { alerts, calls } = await recorded(app);
    assert.equal(calls.length, 1);
    assert.deepEqual(alerts, [`cannot read ${missing}: No such file or directory (os error 2)`]);
    assert.deepEqual(await resultView(app), earlier);
    assert.equal(await app.execute("return document.querySelector('.results').getAttribute('aria-busy');"), null);
    assert.deepEqual(await app.execute('return lastOut;'), earlierOut);

    await clickCss(app, '#open-report');
    assert.deepEqual((await recorded(app)).opened, [earlierOut.report]);
  });

  it('draws a comparison without changes', async () => {
    await pick('old-file', beforeCfg);
    await pick('new-file', beforeCfg);
    await clearRecords(app);
    await compare();
    assert.deepEqual((await recorded(app)).alerts, []);
    const view = await resultView(app);
    assert.equal(view.title, 'No configuration changes');
    assert.equal(view.sub, 'before.cfg → before.cfg · Cisco IOS / IOS-XE');
    assert.deepEqual(
      view.cards.map((c) => c.num),
      ['0', '+0', '\u22120', '0', '0'],
    );
    assert.deepEqual(view.findings, []);
    assert.equal(view.sectionsTitleHidden, true);
    assert.deepEqual(view.sections, []);
    assert.equal(view.reportHidden, false);
    assert.equal(view.csvHidden, false);
  });

  it('draws up to 12 changed sections open and more closed', async () => {
    const cases = [
      { changed: 12, open: true },
      { changed: 13, open: false },
    ];
    for (const c of cases) {
      const desc = `${c.changed} changed sections`;
      const names = Array.from({ length: c.changed + 3 }, (_, i) => `port ${i}`);
      const oldFile = writeConfig(app, `many-${c.changed}-old.cfg`, ciscoWithInterfaces(names));
      const newFile = writeConfig(
        app,
        `many-${c.changed}-new.cfg`,
        ciscoWithInterfaces(names.map((n, i) => (i < c.changed ? `${n} moved` : n))),
      );
      await pick('old-file', oldFile);
      await pick('new-file', newFile);
      await compare();
      const out = await app.execute('return lastOut;');
      assert.equal(out.result.counts.sections_changed, c.changed, desc);
      const view = await resultView(app);
      assert.equal(view.sections.length, c.changed, desc);
      assert.deepEqual(
        view.sections.map((s) => s.open),
        Array(c.changed).fill(c.open),
        desc,
      );
      assert.deepEqual(view.sections, expectedSections(out), desc);
    }
  });

  it('shows the end of a picked path, the whole path as tooltip, and focus', async () => {
    const deep = path.join(app.configDir, 'site-a', 'building-3', 'core-room', 'rack-12');
    mkdirSync(deep, { recursive: true });
    const file = path.join(deep, 'cisco-core-sw1-2026-12-01-after-change.cfg');
    writeFileSync(file, readFileSync(path.join(fixturesDir, 'after.cfg')));
    await pick('new-file', file);
    const field = () =>
      app.execute(`
        const f = document.getElementById('new-file');
        return { value: f.value, title: f.title, longer: f.scrollWidth > f.clientWidth,
                 atEnd: f.scrollLeft + f.clientWidth >= f.scrollWidth - 1 };`);
    assert.deepEqual(await field(), { value: file, title: file, longer: true, atEnd: true });
    // Focus and leaving it keep the end in view; focus shows a ring.
    await app.execute("document.getElementById('new-file').focus();");
    await pressKeys(app, KEY.tab);
    await app.waitUntil(
      "const f = document.getElementById('new-file'); return document.activeElement !== f && f.scrollLeft + f.clientWidth >= f.scrollWidth - 1",
    );
    await app.execute("document.getElementById('new-file').focus();");
    await pressKeys(app, KEY.tab, KEY.tab);
    const ring = await app.execute(`
      const style = getComputedStyle(document.activeElement);
      return [document.activeElement.id, style.outlineStyle];`);
    assert.deepEqual(ring, ['quick-diff-btn', 'solid']);
    await screenshot(app, 'picked-path-end.png');
  });

  it('shows a comparison at work on screen before the window blocks, until its answer is drawn', async () => {
    await pick('old-file', beforeCfg);
    await pick('new-file', afterCfg);
    // The program's answer is held back; the page's look is read when the
    // program is called, with the frames drawn since the page marked the wait.
    await app.execute(`
      window.__look = () => {
        const button = document.getElementById('quick-diff-btn');
        const results = document.querySelector('.results');
        const veil = document.getElementById('comparing-veil');
        const veilStyle = getComputedStyle(veil);
        const [box, inView] = [veil.getBoundingClientRect(), results.getBoundingClientRect()];
        const near = (a, b) => Math.abs(a - b) < 1;
        const middle = document.elementFromPoint(inView.left + inView.width / 2, Math.max(inView.top, 0) + 100);
        return {
          busy: results.getAttribute('aria-busy'),
          veil:
            veilStyle.opacity === '0'
              ? null
              : {
                  colour: veilStyle.backgroundColor,
                  opacity: veilStyle.opacity,
                  overResultsInView:
                    near(box.left, inView.left) && near(box.width, inView.width) &&
                    near(box.top, Math.max(inView.top, 0)) && near(box.bottom, Math.min(inView.bottom, innerHeight)),
                  takesClicksOnResult: middle === veil,
                },
          cursorOverResult: getComputedStyle(middle).cursor,
          cursorOverText: getComputedStyle(document.querySelector('#stat-cards .cap')).cursor,
          buttonCursor: getComputedStyle(button).cursor,
          buttonStriped: getComputedStyle(button).backgroundImage.startsWith('repeating-linear-gradient'),
        };
      };
      window.__framesWhileBusy = 0;
      window.__counting = true;
      const count = () => {
        if (document.querySelector('.results').getAttribute('aria-busy') === 'true') window.__framesWhileBusy++;
        if (window.__counting) requestAnimationFrame(count);
      };
      requestAnimationFrame(count);`);
    await holdAnswers('window.__atCall = { ...window.__look(), frames: window.__framesWhileBusy };');
    try {
      await clearRecords(app);
      await clickCss(app, '#quick-diff-btn');
      const atCall = await app.waitUntil('return window.__atCall');
      assert.ok(atCall.frames >= 1, `a frame with the busy look was drawn before the call (${atCall.frames})`);
      assert.deepEqual(
        { ...atCall, frames: undefined },
        {
          busy: 'true',
          veil: { colour: 'rgb(247, 241, 231)', opacity: '0.6', overResultsInView: true, takesClicksOnResult: true },
          cursorOverResult: 'progress',
          cursorOverText: 'progress',
          buttonCursor: 'progress',
          buttonStriped: true,
          frames: undefined,
        },
      );
      await screenshot(app, 'comparing.png');
      await releaseHeld();
      await untilIdle(app, '#quick-diff-btn');
      assert.deepEqual(await app.execute('return window.__look();'), {
        busy: null,
        veil: null,
        cursorOverResult: 'auto',
        cursorOverText: 'auto',
        buttonCursor: 'pointer',
        buttonStriped: false,
      });
      assert.deepEqual((await recorded(app)).alerts, []);
    } finally {
      await app.execute('window.__counting = false;');
      await stopHolding();
    }
  });

  it('starts nothing on further clicks while a comparison is running', async () => {
    await pick('old-file', beforeCfg);
    await pick('new-file', afterCfg);
    // The program's answer is held back until the test lets it through.
    await holdAnswers();
    try {
      await clearRecords(app);
      for (let i = 0; i < 3; i++) await clickCss(app, '#quick-diff-btn');
      assert.equal(await app.execute("return document.getElementById('quick-diff-btn').getAttribute('aria-busy');"), 'true');
      // The call follows the painted busy look.
      await app.waitUntil('return window.__held.length > 0');
      assert.equal((await callsOf(app, 'quick_diff')).length, 1, 'one comparison for three clicks');
      await releaseHeld();
      await untilIdle(app, '#quick-diff-btn');
      assert.equal((await resultView(app)).resultHidden, false);

      // Once the result is painted, the next click compares again.
      await clickCss(app, '#quick-diff-btn');
      await app.waitUntil('return window.__held.length > 0');
      assert.equal((await callsOf(app, 'quick_diff')).length, 2);
      await releaseHeld();
      await untilIdle(app, '#quick-diff-btn');
      assert.deepEqual((await recorded(app)).alerts, []);
    } finally {
      await stopHolding();
    }
  });
});
