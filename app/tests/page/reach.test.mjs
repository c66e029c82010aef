// Every control within reach: a left column that never grows taller than the
// view, the keyboard path through the whole page, device rows chosen with
// Tab and Enter or Space, and a snapshot heading that wraps only when it must.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import {
  KEY,
  callsOf,
  clearRecords,
  closePelmora,
  focused,
  library,
  openPelmora,
  pressKeys,
  screenshot,
  settle,
  untilIdle,
  writeFixture,
} from './page-harness.mjs';

const ACCENT = 'rgb(196, 96, 47)';
const LONG_NOTE = 'maintenance window 42: uplinks moved to the new core pair, approved by the change board after review';

describe('every control within reach', () => {
  let app;
  let beforeCfg;
  let afterCfg;

  before(async () => {
    app = await openPelmora();
    beforeCfg = writeFixture(app, 'before.cfg');
    afterCfg = writeFixture(app, 'after.cfg');
    const names = ['core-sw1', 'edge-2', ...Array.from({ length: 10 }, (_, i) => `distribution-block-${i}-long-name`)];
    for (const name of names) assert.equal((await app.bridge('add_device', { name })).ok, true);
    for (let i = 0; i < 6; i++) {
      const file = i % 2 === 0 ? beforeCfg : afterCfg;
      const stored = await app.bridge('add_snapshot', { device: 'core-sw1', file, note: `${LONG_NOTE} (${i})` });
      assert.equal(stored.ok, true);
    }
    assert.equal((await app.bridge('add_snapshot', { device: 'edge-2', file: beforeCfg, note: '' })).ok, true);
    await app.execute('return refreshDevices();');
  });
  after(() => closePelmora(app));

  it('chooses a device with Tab and Enter, and another with Space, as a click does', async () => {
    await clearRecords(app);
    await app.execute("document.getElementById('add-device-btn').focus();");
    await pressKeys(app, KEY.tab);
    assert.equal(await focused(app), 'device core-sw1');
    const ring = await app.execute(`
      const style = getComputedStyle(document.activeElement);
      return [style.outlineStyle, style.outlineColor];`);
    assert.deepEqual(ring, ['solid', ACCENT], 'the focused row shows a focus ring');

    await pressKeys(app, KEY.enter);
    await settle(app);
    let shown = await library(app);
    assert.equal(shown.currentDevice, 'core-sw1');
    assert.deepEqual(
      shown.devices.filter((d) => d.selected).map((d) => d.name),
      ['core-sw1'],
    );
    assert.equal(shown.snapTitle, 'Snapshots — core-sw1');
    assert.equal(shown.snaps.length, 6);
    assert.deepEqual(shown.selectedSnaps, [5, 6]);
    assert.equal(await focused(app), 'device core-sw1', 'the redrawn list keeps the focus on the row');
    assert.deepEqual(
      (await recorded()).map((c) => c.name),
      ['list_devices', 'list_snapshots'],
    );
    await screenshot(app, 'device-chosen-by-keyboard.png');

    await pressKeys(app, KEY.tab, KEY.space);
    await settle(app);
    shown = await library(app);
    assert.equal(shown.currentDevice, 'distribution-block-0-long-name');
    assert.equal(shown.snapTitle, 'Snapshots — distribution-block-0-long-name');
    assert.equal(await app.execute('return window.scrollY;'), 0, 'Space selects and does not scroll the page');

    await pressKeys(app, KEY.tab, KEY.tab);
    assert.equal(await focused(app), 'device distribution-block-2-long-name');
  });

  async function recorded() {
    return app.execute('return window.__rec.calls.map((c) => ({ name: c.name }));');
  }

  it('keeps "Compare selected" in reach at 960 by 640 while a long result is scrolled', async () => {
    await app.setWindowRect({ width: 960, height: 640 });
    await app.execute("return selectDevice('core-sw1');");
    await settle(app);
    // A long result: 250 changed sections.
    await app.execute(`
      const sections = Array.from({ length: 250 }, (_, i) => ({
        name: 'interface GigabitEthernet1/0/' + i, status: 'modified', added: 1, removed: 1, reordered: false,
        lines: [{ kind: 'removed', text: ' description old' }, { kind: 'added', text: ' description new' }],
      }));
      lastOut = { result: { old_label: 'a.cfg', new_label: 'b.cfg', format: 'cisco-ios', sections, findings: [],
        counts: { sections_total: 250, sections_changed: 250, lines_added: 250, lines_removed: 250,
                  findings_high: 0, findings_medium: 0, findings_info: 0 }, compared_at: 0 },
        report: '/r/report.html', csv: '/r/changes.csv' };
      renderResult();
      window.scrollTo(0, 4000);`);
    const layout = await app.execute(`
      const side = document.querySelector('.side');
      const rect = side.getBoundingClientRect();
      return { scrollY: window.scrollY, top: rect.top, bottom: rect.bottom, view: innerHeight,
               scrolls: side.scrollHeight > side.clientHeight };`);
    assert.ok(layout.scrollY > 3000, 'the result is scrolled far down');
    assert.equal(layout.top, 70, 'the column stays in view 70px below the top');
    assert.ok(layout.bottom <= layout.view, `the column ends within the view (${layout.bottom} > ${layout.view})`);
    assert.equal(layout.scrolls, true, 'its content is taller than the view here, so it scrolls on its own');

    // Scrolling the column to its end brings the button into view; the result stays where it was.
    await app.execute("const side = document.querySelector('.side'); side.scrollTop = side.scrollHeight;");
    const button = await app.execute(`
      const b = document.getElementById('diff-snaps-btn').getBoundingClientRect();
      return { top: b.top, bottom: b.bottom, view: innerHeight, scrollY: window.scrollY };`);
    assert.ok(button.top >= 70 && button.bottom <= button.view, JSON.stringify(button));
    assert.equal(button.scrollY, layout.scrollY);
    await screenshot(app, 'reach-960x640.png');

    await clearRecords(app);
    await app.click(await app.find('#diff-snaps-btn'));
    await untilIdle(app, '#diff-snaps-btn');
    assert.deepEqual(
      (await callsOf(app, 'diff_snapshots')).map((c) => c.args),
      [{ device: 'core-sw1', from: 5, to: 6 }],
    );
    await app.setWindowRect({ width: 1220, height: 800 });
  });

  it('walks the whole page with Tab in layout order', async () => {
    await app.execute('window.scrollTo(0, 0); document.activeElement.blur();');
    const sections = await app.execute(
      "return [...document.querySelectorAll('#sections summary code')].slice(0, 2).map((c) => 'section ' + c.textContent);",
    );
    const expected = [
      '#old-file',
      'pick old-file',
      '#new-file',
      'pick new-file',
      '#quick-diff-btn',
      '#add-device-btn',
      'device core-sw1',
      ...Array.from({ length: 10 }, (_, i) => `device distribution-block-${i}-long-name`),
      'device edge-2',
      '#add-snap-btn',
      ...Array.from({ length: 6 }, (_, i) => `snapshot #${6 - i}`),
      '#diff-snaps-btn',
      '#open-report',
      '#open-csv',
      ...sections,
    ];
    const seen = [];
    for (let i = 0; i < expected.length; i++) {
      await pressKeys(app, KEY.tab);
      seen.push(await focused(app));
    }
    assert.deepEqual(seen, expected);
    const ring = await app.execute('return getComputedStyle(document.activeElement).outlineStyle;');
    assert.equal(ring, 'solid', 'a section summary shows focus');
  });

  it('lays the page out in the test fonts alone, whatever the machine has installed', async () => {
    // The program's environment sees exactly the six pinned faces...
    const { stdout } = await promisify(execFile)('fc-list', ['--format', '%{file}\n'], { env: app.env });
    assert.deepEqual(stdout.trim().split('\n').map((file) => path.basename(file)).sort(), [
      'DejaVuSans-Bold.ttf',
      'DejaVuSans.ttf',
      'DejaVuSansMono-Bold.ttf',
      'DejaVuSansMono.ttf',
      'DejaVuSerif-Bold.ttf',
      'DejaVuSerif.ttf',
    ]);
    // ...and every family of the page's style sheet is set in its own one of them.
    const families = await app.execute(`
      const root = getComputedStyle(document.documentElement);
      return ['--serif', '--sans', '--mono'].map((name) => root.getPropertyValue(name));`);
    const widthsIn = (list) =>
      app.execute(
        `const context = document.createElement('canvas').getContext('2d');
        return arguments[0].map((family) => {
          context.font = '600 15px ' + family;
          return context.measureText('Snapshots — core-sw1 0123456789').width;
        });`,
        [list],
      );
    const widths = await widthsIn(families);
    const faces = await widthsIn(['"DejaVu Serif"', '"DejaVu Sans"', '"DejaVu Sans Mono"']);
    assert.deepEqual(widths, faces, 'serif, sans and mono families measure as DejaVu Serif, Sans and Sans Mono');
    assert.equal(new Set(faces).size, 3, 'the three faces differ');
  });

  it('wraps the device name in the snapshot heading only when it must', async () => {
    await app.execute('return selectDevice(arguments[0]);', ['edge-2']);
    // Names are cut to the room measured in the fonts at hand: the widest the
    // heading can grow beside its button, and what "Snapshots — " takes of it.
    const candidates = Array.from({ length: 120 }, (_, n) => 'core-' + 'x'.repeat(n));
    const room = await app.execute(
      `const title = document.getElementById('snap-title');
      const head = title.parentElement;
      const widthOf = (text) => {
        const probe = document.createElement('span');
        probe.style.cssText = 'position: absolute; visibility: hidden; white-space: pre';
        probe.textContent = text;
        title.append(probe);
        const width = probe.getBoundingClientRect().width;
        probe.remove();
        return width;
      };
      const style = getComputedStyle(head);
      const content = head.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      const button = document.getElementById('add-snap-btn').getBoundingClientRect().width;
      return { heading: content - button - parseFloat(style.columnGap), lead: widthOf('Snapshots — '),
               names: arguments[0].map(widthOf) };`,
      [candidates],
    );
    // Clear of the edges by a few pixels, so rounding decides nothing.
    const EDGE = 3;
    const beside = candidates.findLast((_, i) => room.lead + room.names[i] <= room.heading - EDGE);
    const below = candidates.find((_, i) => room.lead + room.names[i] >= room.heading + EDGE);
    const broken = candidates.find((_, i) => room.names[i] >= room.heading + EDGE);
    const measured = JSON.stringify({ heading: room.heading, lead: room.lead, beside, below, broken });
    assert.ok(beside && below && broken, measured);
    assert.ok(room.names[candidates.indexOf(below)] <= room.heading - EDGE, `a name can fit below: ${measured}`);

    const shapeOf = () =>
      app.execute(`
        const title = document.getElementById('snap-title');
        const lead = document.createRange();
        lead.selectNodeContents(title.firstChild);
        const name = document.createRange();
        name.selectNodeContents(title.lastChild);
        const lines = (range) => new Set([...range.getClientRects()].map((r) => Math.round(r.bottom))).size;
        const lineHeight = lead.getClientRects()[0].height;
        return { heading: Math.round(title.getBoundingClientRect().height / lineHeight), lead: lines(lead), name: lines(name) };`);
    const cases = [
      { name: beside, desc: 'the longest name that fits beside "Snapshots —" stays beside it', heading: 1 },
      { name: below, desc: 'a name too wide to fit beside it moves below whole', heading: 2 },
    ];
    for (const c of cases) {
      assert.equal((await app.bridge('add_device', { name: c.name })).ok, true, c.desc);
      await app.execute('return selectDevice(arguments[0]);', [c.name]);
      assert.equal((await library(app)).snapTitle, `Snapshots — ${c.name}`, c.desc);
      assert.deepEqual(await shapeOf(), { heading: c.heading, lead: 1, name: 1 }, `${c.desc}: ${measured}`);
      if (c.name === below) await screenshot(app, 'snapshot-heading.png');
    }
    // A name wider than the heading alone is broken, below an unbroken "Snapshots —".
    assert.equal((await app.bridge('add_device', { name: broken })).ok, true);
    await app.execute('return selectDevice(arguments[0]);', [broken]);
    const shape = await shapeOf();
    assert.equal(shape.lead, 1, JSON.stringify(shape));
    assert.ok(shape.name >= 2, JSON.stringify(shape));
    assert.equal(shape.heading, 1 + shape.name, JSON.stringify(shape));
  });
});
