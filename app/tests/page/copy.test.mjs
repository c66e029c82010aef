// Copying from the result view: rows far from the view are not drawn, yet a
// selection across them copies every row. What lands on the clipboard is read
// back by pasting it into a text area, as a user pastes into a ticket; what a
// middle-click pastes (X11's PRIMARY selection) is read from the test's display
// with xclip, as another program would.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { closePelmora, openPelmora, sleep } from './page-harness.mjs';

const CTRL = '\uE009';
const SHIFT = '\uE008';
const MINUS = '\u2212';

// An access list long enough that most of its blocks of rows are far from the view.
const ACL = Array.from({ length: 2600 }, (_, i) => ({
  kind: i % 5 === 0 ? 'added' : i % 7 === 0 ? 'removed' : 'same',
  text: ` ${10 + i} permit tcp any host 10.1.${i >> 8}.${i & 255} eq ${1000 + i}`,
}));
const SIGN = { added: '+', removed: MINUS, same: ' ' };
const shown = (line) => SIGN[line.kind] + line.text;

function answer() {
  const section = (name, lines) => ({
    name,
    status: 'modified',
    reordered: false,
    lines,
    added: lines.filter((l) => l.kind === 'added').length,
    removed: lines.filter((l) => l.kind === 'removed').length,
  });
  const sections = [
    section('ip access-list extended EDGE-IN', ACL),
    section('line vty 0 4', [
      { kind: 'removed', text: ' transport input ssh' },
      { kind: 'added', text: ' transport input telnet ssh' },
    ]),
  ];
  return {
    result: {
      old_label: 'a.cfg',
      new_label: 'b.cfg',
      format: 'cisco-ios',
      sections,
      findings: [
        {
          severity: 'high',
          rule: 'telnet',
          section: 'line vty 0 4',
          message: 'Telnet opened.',
          evidence: ['transport input telnet ssh', 'exec-timeout 0 0'],
        },
      ],
      counts: {
        sections_total: 2,
        sections_changed: 2,
        lines_added: 1,
        lines_removed: 1,
        findings_high: 1,
        findings_medium: 0,
        findings_info: 0,
      },
      compared_at: 1700000000,
    },
    report: '/tmp/r/report.html',
    csv: '/tmp/r/changes.csv',
  };
}

describe('copying lines', () => {
  let app;

  before(async () => {
    app = await openPelmora();
    await app.execute('lastOut = arguments[0]; renderResult();', [answer()]);
    await app.waitUntil("return !document.querySelector('#sections [aria-busy]')");
    // The paste target: a text area pinned over the page, outside the result view.
    await app.execute(`
      const area = document.createElement('textarea');
      area.id = 'paste-here';
      Object.assign(area.style, { position: 'fixed', right: '0', bottom: '0', width: '200px', height: '60px', zIndex: '100' });
      document.body.append(area);`);
  });
  after(() => closePelmora(app));

  const keys = (...sequence) =>
    app.request('POST', '/actions', {
      actions: [{ type: 'key', id: 'keyboard', actions: sequence.map(([type, value]) => ({ type, value })) }],
    });
  const chord = (modifier, key) =>
    keys(['keyDown', modifier], ['keyDown', key], ['keyUp', key], ['keyUp', modifier]);

  // Copies the page's selection with Ctrl+C and pastes it into the text area.
  async function copyAndPaste() {
    await chord(CTRL, 'c');
    await app.execute("const area = document.getElementById('paste-here'); area.value = ''; area.focus();");
    await chord(CTRL, 'v');
    return app.waitUntil("const v = document.getElementById('paste-here').value; return v !== '' && v;");
  }

  // A click at `x` pixels from the centre of `element`, with `modifier` held if given.
  const click = (element, x, modifier) => {
    const hold = modifier ? [{ type: 'keyDown', value: modifier }] : [{ type: 'pause' }];
    const release = modifier ? [{ type: 'keyUp', value: modifier }] : [{ type: 'pause' }];
    return app.request('POST', '/actions', {
      actions: [
        { type: 'key', id: 'keyboard', actions: [...hold, { type: 'pause' }, { type: 'pause' }, ...release] },
        {
          type: 'pointer',
          id: 'mouse',
          parameters: { pointerType: 'mouse' },
          actions: [
            { type: 'pause' },
            { type: 'pointerMove', origin: element, x: Math.round(x), y: 0 },
            { type: 'pointerDown', button: 0 },
            { type: 'pointerUp', button: 0 },
          ],
        },
      ],
    });
  };

  // The PRIMARY selection as text, or null while nothing holds it.
  async function primarySelection(target = 'UTF8_STRING') {
    const read = promisify(execFile)('xclip', ['-o', '-selection', 'primary', '-t', target], {
      env: app.env,
      timeout: 10000,
      maxBuffer: 64 * 1024 * 1024,
    });
    return read.then(({ stdout }) => stdout, () => null);
  }

  // The window settles PRIMARY a moment after the selection rests: read it
  // until it is what a middle-click should paste, or give what it still is.
  async function primaryOnceSettled(expected) {
    const until = Date.now() + 10000;
    for (;;) {
      const text = await primarySelection();
      if (text === expected || Date.now() > until) return text;
      await sleep(50);
    }
  }

  // The text inside the markup that PRIMARY offers to rich-text editors.
  async function primaryMarkupText() {
    const markup = await primarySelection('text/html');
    if (markup === null) return null;
    return app.execute("return new DOMParser().parseFromString(arguments[0], 'text/html').body.textContent;", [markup]);
  }

  const undrawnRows = () =>
    app.execute("return [...document.querySelectorAll('#sections .l')].filter((row) => row.offsetParent === null).length;");

  it('copies and middle-click pastes every selected row, drawn or not; other selections stay WebKit’s', async () => {
    const rowText = (i) => ACL[i].text;
    const cases = [
      {
        desc: 'the whole body of a section',
        select: "r.selectNodeContents(document.querySelector('#sections .lines'));",
        copied: ACL.map(shown).join('\n'),
        rows: true,
      },
      {
        desc: 'from inside a far row into the next section',
        select: `const rows = document.querySelectorAll('#sections .l');
          r.setStart(rows[2500].lastChild, 5);
          r.setEnd(rows[2600].lastChild, 10);`,
        copied: [rowText(2500).slice(5), ...ACL.slice(2501).map(shown), '\u2212 transport'].join('\n'),
        rows: true,
      },
      {
        desc: 'evidence alone',
        select: "r.selectNodeContents(document.querySelector('#findings .evidence'));",
        copied: 'transport input telnet ssh\nexec-timeout 0 0',
        rows: false,
      },
    ];
    for (const c of cases) {
      await app.execute(`
        window.scrollTo(0, 0);
        const r = document.createRange();
        ${c.select}
        getSelection().removeAllRanges();
        getSelection().addRange(r);`);
      assert.ok((await undrawnRows()) > 2000, 'most rows are far from the view and not drawn');
      assert.equal(await primaryOnceSettled(c.copied), c.copied, `${c.desc}: middle-click`);
      if (c.rows) assert.equal(await primaryMarkupText(), c.copied, `${c.desc}: middle-click into rich text`);
      assert.equal(await copyAndPaste(), c.copied, `${c.desc}: Ctrl+C`);
      // Read again once the window has had every chance to change it.
      assert.equal(await primarySelection(), c.copied, `${c.desc}: middle-click, later`);
    }
  });

  it('copies and middle-click pastes every row between a click and a shift-click far below it', async () => {
    const [first, width] = await app.execute(`
      window.scrollTo(0, 0);
      const row = document.querySelectorAll('#sections .l')[1];
      row.scrollIntoView({ block: 'center' });
      return [row, row.getBoundingClientRect().width];`);
    // A click in the row's left padding puts the caret before its sign.
    await click(first, -width / 2 + 3);
    // Far below: the first block is no longer drawn once this row is in view.
    const last = await app.execute(`
      const row = document.querySelectorAll('#sections .l')[2199];
      row.parentElement.scrollIntoView({ block: 'center' });
      window.__lastRow = row;
      return row;`);
    await app.waitUntil('return window.__lastRow.offsetParent !== null');
    await app.execute("window.__lastRow.scrollIntoView({ block: 'center' });");
    await app.waitUntil("return document.querySelector('#sections .l').offsetParent === null");
    // A click in the right padding puts the caret after the row's last character.
    await click(last, width / 2 - 3, SHIFT);
    const rows = ACL.slice(1, 2200).map(shown).join('\n');
    assert.equal(await primaryOnceSettled(rows), rows, 'middle-click');
    // Filling PRIMARY leaves the selection as it was, so Ctrl+C after it copies the same.
    assert.equal(await copyAndPaste(), rows, 'Ctrl+C');
  });
});
