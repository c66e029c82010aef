// The device library on the page: the device list, the name and note prompts,
// the snapshot list with its pre-selection, and comparing two ticked snapshots.
// The tests of this file build on each other's library, in order.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import {
  callsOf,
  clearRecords,
  clickCss,
  closePelmora,
  library,
  openPelmora,
  prompt,
  queuePicks,
  recorded,
  resultView,
  screenshot,
  settle,
  untilIdle,
  writeFixture,
} from './page-harness.mjs';

const ENTER = '\uE007';
const INVALID_NAME = 'device names must be simple (no path characters)';

describe('device library', () => {
  let app;
  let beforeCfg;
  let afterCfg;

  before(async () => {
    app = await openPelmora();
    beforeCfg = writeFixture(app, 'before.cfg');
    afterCfg = writeFixture(app, 'after.cfg');
  });
  after(() => closePelmora(app));

  // Fills the prompt's input as a user would and submits it, then waits until
  // the action has finished: the dialog closed or its error line shown. A
  // pasted text goes in whole: the keyboard has no key for most white space.
  async function submitPrompt(text, { withEnter = false, pasted = false } = {}) {
    const input = await app.find('#prompt-input');
    await app.clear(input);
    if (withEnter) {
      await app.type(input, text + ENTER);
    } else {
      if (pasted) {
        await app.execute("document.getElementById('prompt-input').value = arguments[0];", [text]);
      } else if (text !== '') {
        await app.type(input, text);
      }
      await clickCss(app, '#prompt-form button[type=submit]');
    }
    await settle(app);
    await app.waitUntil(
      "return !document.getElementById('prompt-dialog').open || !document.getElementById('prompt-error').hidden",
    );
  }

  async function addSnapshot(file, note) {
    await queuePicks(app, file);
    await clickCss(app, '#add-snap-btn');
    await app.waitUntil("return document.getElementById('prompt-dialog').open");
    await submitPrompt(note);
    assert.equal((await prompt(app)).open, false, 'the note prompt closes after a stored snapshot');
    await untilIdle(app, '#add-snap-btn');
  }

  it('shows an empty library at start', async () => {
    const shown = await library(app);
    assert.equal(shown.deviceListText, 'No devices yet.');
    assert.deepEqual(shown.devices, []);
    assert.equal(shown.snapPanelHidden, true);
    assert.equal(shown.currentDevice, null);
    assert.equal(shown.diffDisabled, true);
    const view = await resultView(app);
    assert.equal(view.emptyHidden, false);
    assert.equal(view.resultHidden, true);
    assert.equal(await app.title(), 'Pelmora');
    await screenshot(app, 'empty-library.png');
  });

  it('asks for a device name and adds the device under its trimmed name', async () => {
    await clearRecords(app);
    await clickCss(app, '#add-device-btn');
    const asked = await prompt(app);
    assert.deepEqual(asked, {
      open: true,
      title: 'Add device',
      label: 'Device name ',
      value: '',
      required: true,
      errorHidden: true,
      errorLine: '',
    });

    // The web view's form validation keeps an empty name from being submitted.
    // A submitted form would have started its call within the click.
    await clickCss(app, '#prompt-form button[type=submit]');
    await settle(app);
    assert.deepEqual(await callsOf(app, 'add_device'), []);
    assert.equal((await prompt(app)).open, true);

    await submitPrompt('  core-sw1  ', { withEnter: true });
    assert.equal((await prompt(app)).open, false);
    assert.deepEqual(
      (await callsOf(app, 'add_device')).map((c) => c.args),
      [{ name: 'core-sw1' }],
    );
    assert.deepEqual(
      (await recorded(app)).calls.map((c) => c.name),
      ['add_device', 'list_devices', 'list_snapshots'],
      'one device-list refresh after adding a device',
    );
    const shown = await library(app);
    assert.equal(shown.currentDevice, 'core-sw1');
    assert.deepEqual(shown.devices, [{ name: 'core-sw1', count: '0 snap(s)', selected: true }]);
    assert.equal(shown.snapPanelHidden, false);
    assert.equal(shown.snapTitle, 'Snapshots — core-sw1');
    assert.deepEqual(shown.snaps, []);
    assert.equal(shown.diffDisabled, true);
  });

  it("shows the core's refusal of a name in the prompt and keeps it open", async () => {
    const cases = [
      { desc: 'white space only is sent empty', typed: '   ', sent: '', error: INVALID_NAME },
      { desc: 'a path character', typed: 'lab/sw', sent: 'lab/sw', error: INVALID_NAME },
      { desc: 'an existing name', typed: ' core-sw1', sent: 'core-sw1', error: 'device "core-sw1" already exists' },
    ];
    await clickCss(app, '#add-device-btn');
    for (const c of cases) {
      await clearRecords(app);
      await submitPrompt(c.typed);
      assert.deepEqual(
        (await callsOf(app, 'add_device')).map((call) => call.args),
        [{ name: c.sent }],
        c.desc,
      );
      const shown = await prompt(app);
      assert.equal(shown.open, true, c.desc);
      assert.equal(shown.errorHidden, false, c.desc);
      assert.equal(shown.errorLine, c.error, c.desc);
      assert.equal(shown.value, c.typed, `${c.desc}: the input keeps what was typed`);
    }
    await screenshot(app, 'prompt-error.png');

    await clearRecords(app);
    await clickCss(app, '#prompt-form [data-close="prompt-dialog"]');
    assert.equal((await prompt(app)).open, false);
    assert.deepEqual((await recorded(app)).calls, [], 'Cancel runs nothing');
    assert.deepEqual(
      (await library(app)).devices.map((d) => d.name),
      ['core-sw1'],
    );
  });

  it('opens no note prompt when the file dialog of "+ Snapshot" is cancelled', async () => {
    await clearRecords(app);
    await queuePicks(app, null);
    await clickCss(app, '#add-snap-btn');
    await app.waitUntil('return window.__rec.pickRequests.length === 1');
    await untilIdle(app, '#add-snap-btn');
    assert.equal((await prompt(app)).open, false);
    const { pickRequests, calls } = await recorded(app);
    assert.deepEqual(pickRequests, [
      { filters: [{ name: 'Config', extensions: ['cfg', 'conf', 'txt', 'log', '*'] }], multiple: false },
    ]);
    assert.deepEqual(calls, []);
  });

  it('stores snapshots, lists them newest first and pre-selects the newest two', async () => {
    await clearRecords(app);
    await queuePicks(app, beforeCfg);
    await clickCss(app, '#add-snap-btn');
    await app.waitUntil("return document.getElementById('prompt-dialog').open");
    const asked = await prompt(app);
    assert.equal(asked.title, 'Snapshot note');
    assert.equal(asked.label, 'Note (optional) ');
    assert.equal(asked.required, false);
    await submitPrompt('  baseline  ');
    assert.deepEqual(
      (await callsOf(app, 'add_snapshot')).map((c) => c.args),
      [{ device: 'core-sw1', file: beforeCfg, note: 'baseline' }],
    );
    assert.deepEqual(
      (await recorded(app)).calls.map((c) => c.name),
      ['add_snapshot', 'list_devices', 'list_snapshots'],
      'one device-list refresh after adding a snapshot',
    );
    let shown = await library(app);
    assert.deepEqual(shown.devices, [{ name: 'core-sw1', count: '1 snap(s)', selected: true }]);
    assert.equal(shown.snaps.length, 1);
    assert.equal(shown.snaps[0].checked, true, 'a single snapshot is ticked');
    assert.deepEqual(shown.selectedSnaps, [1]);
    assert.equal(shown.diffDisabled, true, 'one tick cannot be compared');

    await addSnapshot(afterCfg, ''); // an empty note is allowed
    await addSnapshot(afterCfg, 'after <b>upgrade</b>');

    const snapshots = (await app.bridge('list_snapshots', { device: 'core-sw1' })).value;
    assert.deepEqual(
      snapshots.map((s) => [s.id, s.note]),
      [
        [1, 'baseline'],
        [2, ''],
        [3, 'after <b>upgrade</b>'],
      ],
    );
    const times = await app.execute(
      'return arguments[0].map((s) => new Date(s.taken_unix * 1000).toLocaleString());',
      [snapshots],
    );
    shown = await library(app);
    assert.deepEqual(shown.devices, [{ name: 'core-sw1', count: '3 snap(s)', selected: true }]);
    assert.deepEqual(shown.snaps, [
      { text: `#3  ${times[2]} — after <b>upgrade</b>`, checked: true, markup: 0 },
      { text: `#2  ${times[1]}`, checked: true, markup: 0 },
      { text: `#1  ${times[0]} — baseline`, checked: false, markup: 0 },
    ]);
    assert.deepEqual(shown.selectedSnaps, [2, 3]);
    assert.equal(shown.diffDisabled, false);
    await screenshot(app, 'device-with-snapshots.png');
  });

  it('enables "Compare selected" exactly at two ticks and sends the smaller id as from', async () => {
    const rows = await app.findAll('#snap-list label');
    await app.click(rows[2]); // #1: three ticked
    let shown = await library(app);
    assert.deepEqual(shown.selectedSnaps, [2, 3, 1]);
    assert.equal(shown.diffDisabled, true, 'three ticks');

    await app.click(rows[0]); // untick #3: #2 and #1 remain
    shown = await library(app);
    assert.deepEqual(shown.selectedSnaps, [2, 1]);
    assert.equal(shown.diffDisabled, false);

    await app.click(rows[1]); // untick #2
    shown = await library(app);
    assert.equal(shown.diffDisabled, true, 'one tick');
    await app.click(rows[0]); // tick #3 after #1: the later tick is the larger id here
    await app.click(rows[2]); // untick #1
    await app.click(rows[1]); // tick #2 after #3: higher id first
    shown = await library(app);
    assert.deepEqual(shown.selectedSnaps, [3, 2]);

    await clearRecords(app);
    await clickCss(app, '#diff-snaps-btn');
    await untilIdle(app, '#diff-snaps-btn');
    assert.deepEqual(
      (await callsOf(app, 'diff_snapshots')).map((c) => c.args),
      [{ device: 'core-sw1', from: 2, to: 3 }],
    );
    const view = await resultView(app);
    assert.equal(view.resultHidden, false);
    assert.equal(view.sub, 'core-sw1 #2 () → core-sw1 #3 (after <b>upgrade</b>) · Cisco IOS / IOS-XE');
    assert.equal(view.title, 'No configuration changes', 'both snapshots hold the same file');
    assert.equal(view.markupInResult, 0);
  });

  it('compares ids in numeric order, not as text', async () => {
    // Snapshots #4 to #10 through the real bridge; the page sees them on the next selection.
    for (let i = 4; i <= 10; i++) {
      const stored = await app.bridge('add_snapshot', { device: 'core-sw1', file: i === 10 ? beforeCfg : afterCfg, note: `n${i}` });
      assert.equal(stored.ok, true, JSON.stringify(stored));
    }
    await clickCss(app, '#device-list .device-row');
    await settle(app);
    let shown = await library(app);
    assert.deepEqual(shown.devices, [{ name: 'core-sw1', count: '10 snap(s)', selected: true }]);
    assert.equal(shown.snaps.length, 10);
    assert.deepEqual(
      shown.snaps.map((s) => s.checked),
      [true, true, false, false, false, false, false, false, false, false],
    );
    assert.deepEqual(shown.selectedSnaps, [9, 10]);

    await clearRecords(app);
    await clickCss(app, '#diff-snaps-btn');
    await untilIdle(app, '#diff-snaps-btn');
    assert.deepEqual(
      (await callsOf(app, 'diff_snapshots')).map((c) => c.args),
      [{ device: 'core-sw1', from: 9, to: 10 }],
    );
    const view = await resultView(app);
    assert.equal(view.title, 'Configuration changes');
    assert.equal(view.sub, 'core-sw1 #9 (n9) → core-sw1 #10 (n10) · Cisco IOS / IOS-XE');
  });

  it('keeps its own selection per device and marks the selected row', async () => {
    assert.equal((await app.bridge('add_device', { name: 'edge-2' })).ok, true);
    assert.equal((await app.bridge('add_snapshot', { device: 'edge-2', file: beforeCfg, note: '' })).ok, true);
    await app.execute('return refreshDevices();');
    let shown = await library(app);
    assert.deepEqual(shown.devices, [
      { name: 'core-sw1', count: '10 snap(s)', selected: true },
      { name: 'edge-2', count: '1 snap(s)', selected: false },
    ]);

    const rows = await app.findAll('#device-list .device-row');
    await app.click(rows[1]);
    await settle(app);
    shown = await library(app);
    assert.equal(shown.currentDevice, 'edge-2');
    assert.deepEqual(
      shown.devices.map((d) => d.selected),
      [false, true],
    );
    assert.equal(shown.snapTitle, 'Snapshots — edge-2');
    assert.equal(shown.snaps.length, 1);
    assert.equal(shown.snaps[0].checked, true);
    assert.equal(shown.diffDisabled, true);
  });

  it('shows a device whose list cannot be read with no snapshots, so nothing of another device is compared', async () => {
    const cases = [
      { failing: 'list_snapshots', message: 'snapshot index is corrupted' },
      { failing: 'list_devices', message: 'cannot read the devices folder' },
    ];
    for (const c of cases) {
      // core-sw1 first: its newest two are ticked and "Compare selected" is enabled.
      await clickCss(app, '#device-list [data-device="core-sw1"]');
      await settle(app);
      let shown = await library(app);
      assert.deepEqual([shown.currentDevice, shown.selectedSnaps, shown.diffDisabled], ['core-sw1', [9, 10], false], c.failing);

      await clearRecords(app);
      // This time the list cannot be read.
      await app.execute(
        `const [failing, message] = arguments;
        const standIn = pelmoraBridge();
        const invoke = standIn.invoke;
        window.__restore = () => { standIn.invoke = invoke; };
        standIn.invoke = (name, args) => {
          if (name !== failing) return invoke(name, args);
          window.__rec.calls.push({ name, args });
          return Promise.reject(message);
        };`,
        [c.failing, c.message],
      );
      try {
        await clickCss(app, '#device-list [data-device="edge-2"]');
        await app.waitUntil(`return window.__rec.calls.some((call) => call.name === '${c.failing}')`);
        await settle(app);
        shown = await library(app);
        assert.equal(shown.currentDevice, 'edge-2', c.failing);
        assert.deepEqual(
          shown.devices.map((d) => d.selected),
          [false, true],
          `${c.failing}: the device list marks the device whose panel shows`,
        );
        assert.equal(shown.snapTitle, 'Snapshots — edge-2', c.failing);
        assert.deepEqual(shown.snaps, [], c.failing);
        assert.deepEqual(shown.selectedSnaps, [], c.failing);
        assert.equal(shown.diffDisabled, true, c.failing);
        await clickCss(app, '#diff-snaps-btn');
        await settle(app);
        assert.deepEqual(await callsOf(app, 'diff_snapshots'), [], `${c.failing}: nothing is compared`);
        assert.deepEqual((await recorded(app)).alerts, [], `${c.failing}: the failure is not shown`);
      } finally {
        await app.execute('window.__restore();');
      }

      // Read again once the list can be read.
      await clickCss(app, '#device-list [data-device="edge-2"]');
      await settle(app);
      shown = await library(app);
      assert.deepEqual([shown.snaps.length, shown.selectedSnaps], [1, [1]], c.failing);
    }
  });

  it('shows three lines of a long note in its row and the whole note as the tooltip', async () => {
    const long =
      'Change 4711 approved by the board: uplinks Gi1/0/47 and Gi1/0/48 moved to the new core pair, ' +
      'access list EDGE-IN tightened to the management subnets only, SNMP community rotated, local user ' +
      'netops re-keyed, logging host 10.20.30.40 added, and the old syslog relay removed after the soak ' +
      'period; rollback plan attached to the ticket with the before and after exports of all four sites.';
    assert.equal((await app.bridge('add_snapshot', { device: 'edge-2', file: afterCfg, note: long })).ok, true);
    await clickCss(app, '#device-list [data-device="edge-2"]');
    await settle(app);
    const rows = await app.execute(`
      return [...document.querySelectorAll('#snap-list .snap-row')].map((row) => {
        const text = row.querySelector('.snap-text');
        const lineHeight = parseFloat(getComputedStyle(row.querySelector('.snap-id')).lineHeight) || 17;
        return {
          title: row.title,
          note: row.querySelector('.snap-note') ? row.querySelector('.snap-note').textContent : null,
          cut: text.scrollHeight > text.clientHeight + 1,
          lines: Math.round(text.clientHeight / lineHeight),
        };
      });`);
    assert.deepEqual(
      rows.map((r) => [r.title, r.note, r.cut]),
      [
        [long, ` — ${long}`, true],
        ['', null, false],
      ],
    );
    assert.ok(rows[0].lines <= 3, `the long note's row shows ${rows[0].lines} lines`);
    await screenshot(app, 'long-note.png');
  });

  it('trims a name as the program does and selects the device the program created', async () => {
    const cases = [
      { desc: 'next line (U+0085), which JavaScript keeps', typed: 'sw1\u0085', name: 'sw1' },
      { desc: 'a byte-order mark, which is not white space', typed: '\uFEFFsw2', name: '\uFEFFsw2' },
      { desc: 'ideographic space and line separator', typed: '\u3000 sw3\u2028', name: 'sw3' },
      { desc: 'no-break spaces around, one inside', typed: '\u00A0sw\u00A04\u202F', name: 'sw\u00A04' },
    ];
    for (const c of cases) {
      await clearRecords(app);
      await clickCss(app, '#add-device-btn');
      await submitPrompt(c.typed, { pasted: true });
      const asked = await prompt(app);
      assert.equal(asked.open, false, `${c.desc}: ${asked.errorLine}`);
      assert.deepEqual(
        (await recorded(app)).calls.map((call) => [call.name, call.args]),
        [
          ['add_device', { name: c.name }],
          ['list_devices', {}],
          ['list_snapshots', { device: c.name }],
        ],
        c.desc,
      );
      const shown = await library(app);
      assert.equal(shown.currentDevice, c.name, c.desc);
      assert.equal(shown.snapTitle, `Snapshots — ${c.name}`, c.desc);
      assert.deepEqual(
        shown.devices.filter((d) => d.selected).map((d) => d.name),
        [c.name],
        c.desc,
      );
    }
    const created = (await app.bridge('list_devices', {})).value.map((d) => d.name);
    for (const c of cases) assert.ok(created.includes(c.name), `${c.desc}: created as ${JSON.stringify(created)}`);
  });
});
