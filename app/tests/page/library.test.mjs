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
  instrument,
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
  // the action has finished: the dialog closed or its error line shown.
  async function submitPrompt(text, { withEnter = false } = {}) {
    const input = await app.find('#prompt-input');
    await app.clear(input);
    if (withEnter) {
      await app.type(input, text + ENTER);
    } else {
      if (text !== '') await app.type(input, text);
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

  it('shows a failed list_snapshots nowhere and keeps the panel as it was', async () => {
    await clearRecords(app);
    // The index of the clicked device cannot be read this time.
    await app.execute(`
      const standIn = pelmoraBridge();
      const invoke = standIn.invoke;
      standIn.invoke = (name, args) => {
        if (name !== 'list_snapshots') return invoke(name, args);
        window.__rec.calls.push({ name, args });
        return Promise.reject('snapshot index is corrupted');
      };
    `);
    const rows = await app.findAll('#device-list .device-row');
    await app.click(rows[0]);
    await app.waitUntil("return window.__rec.calls.some((call) => call.name === 'list_snapshots')");
    await settle(app);
    const shown = await library(app);
    assert.equal(shown.currentDevice, 'core-sw1', 'the device became current before the failed call');
    assert.equal(shown.snapTitle, 'Snapshots — edge-2');
    assert.equal(shown.snaps.length, 1);
    assert.deepEqual((await recorded(app)).alerts, []);
  });

  it('trims a name as the program does and selects the device the program created', async () => {
    await instrument(app); // the real list_snapshots again
    const cases = [
      { desc: 'next line (U+0085), which JavaScript keeps', typed: 'sw1\u0085', name: 'sw1' },
      { desc: 'a byte-order mark, which is not white space', typed: '\uFEFFsw2', name: '\uFEFFsw2' },
      { desc: 'ideographic space and line separator', typed: '\u3000 sw3\u2028', name: 'sw3' },
      { desc: 'no-break spaces around, one inside', typed: '\u00A0sw\u00A04\u202F', name: 'sw\u00A04' },
    ];
    for (const c of cases) {
      await clearRecords(app);
      await clickCss(app, '#add-device-btn');
      // Pasted rather than typed: the keyboard has no key for most of these.
      await app.execute("document.getElementById('prompt-input').value = arguments[0];", [c.typed]);
      await clickCss(app, '#prompt-form button[type=submit]');
      await settle(app);
      await app.waitUntil(
        "return !document.getElementById('prompt-dialog').open || !document.getElementById('prompt-error').hidden",
      );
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
