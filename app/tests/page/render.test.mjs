// Drawing answers that real configurations rarely give: crafted comparison
// answers handed to renderResult, and the one-column layout of a narrow view.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import {
  closePelmora,
  elementScreenshot,
  expectedFindings,
  expectedSections,
  openPelmora,
  recorded,
  resultView,
  screenshot,
  writeFixture,
} from './page-harness.mjs';

const HIGH = 'rgb(179, 64, 31)';
const MEDIUM = 'rgb(154, 107, 52)';
const INFO = 'rgb(138, 128, 113)';

function section(name, status, { reordered = false, lines } = {}) {
  lines ??=
    status === 'unchanged'
      ? []
      : [
          { kind: 'same', text: `${name} kept` },
          ...(status !== 'added' ? [{ kind: 'removed', text: `${name} old` }] : []),
          ...(status !== 'removed' ? [{ kind: 'added', text: `${name} new` }] : []),
        ];
  return {
    name,
    status,
    lines,
    added: lines.filter((l) => l.kind === 'added').length,
    removed: lines.filter((l) => l.kind === 'removed').length,
    reordered,
  };
}

function answer({ sections = [], findings = [], format = 'cisco-ios', labels = ['a.cfg', 'b.cfg'], paths = true }) {
  const changed = sections.filter((s) => s.status !== 'unchanged');
  const sum = (key) => changed.reduce((n, s) => n + s[key], 0);
  const bySeverity = (sev) => findings.filter((f) => f.severity === sev).length;
  return {
    result: {
      old_label: labels[0],
      new_label: labels[1],
      format,
      sections,
      findings,
      counts: {
        sections_total: sections.length,
        sections_changed: changed.length,
        lines_added: sum('added'),
        lines_removed: sum('removed'),
        findings_high: bySeverity('high'),
        findings_medium: bySeverity('medium'),
        findings_info: bySeverity('info'),
      },
      compared_at: 1700000000,
    },
    ...(paths ? { report: '/tmp/r/report.html', csv: '/tmp/r/changes.csv' } : {}),
  };
}

describe('drawing answers', () => {
  let app;

  before(async () => {
    app = await openPelmora();
  });
  after(() => closePelmora(app));

  const render = (out) => app.execute('lastOut = arguments[0]; renderResult();', [out]);

  it('labels every format, and shows an unknown one as it arrives', async () => {
    const cases = [
      ['cisco-ios', 'Cisco IOS / IOS-XE'],
      ['junos-set', 'Junos (set format)'],
      ['junos-hierarchical', 'Junos (hierarchical)'],
      ['generic', 'generic config'],
      ['nx-os', 'nx-os'],
      ['<b>fmt</b>', '<b>fmt</b>'],
      ['constructor', 'constructor'],
    ];
    for (const [format, label] of cases) {
      await render(answer({ format }));
      const view = await resultView(app);
      assert.equal(view.sub, `a.cfg → b.cfg · ${label}`, format);
      assert.equal(view.markupInResult, 0, format);
    }
  });

  it('shows every free text of an answer as text', async () => {
    const markup = (what) => `<b>${what}</b><img src=x onerror="alert('${what}')"><script>alert(1)</script>`;
    const out = answer({
      labels: [markup('old'), markup('new')],
      sections: [
        section(markup('name'), 'modified', {
          lines: [
            { kind: 'same', text: markup('same') },
            { kind: 'removed', text: markup('removed') },
            { kind: 'added', text: '  indented  <i>twice</i>' },
          ],
        }),
      ],
      findings: [
        { severity: 'high', rule: 'r', section: markup('section'), message: markup('message'), evidence: [markup('e1'), 'e2'] },
      ],
    });
    await render(out);
    const view = await resultView(app);
    assert.equal(view.markupInResult, 0);
    assert.equal(view.sub, `${markup('old')} → ${markup('new')} · Cisco IOS / IOS-XE`);
    assert.deepEqual(view.findings, expectedFindings(out));
    assert.deepEqual(view.sections, expectedSections(out));
    assert.deepEqual((await recorded(app)).alerts, []);
  });

  it('draws findings by severity with their colours and optional evidence', async () => {
    const out = answer({
      sections: [section('acl', 'modified')],
      findings: [
        { severity: 'high', rule: 'a', section: 'acl', message: 'High one.', evidence: ['permit ip any any'] },
        { severity: 'medium', rule: 'b', section: 'acl', message: 'Medium one.', evidence: [] },
        { severity: 'info', rule: 'c', section: 'acl', message: 'Info one.', evidence: ['x', 'y'] },
      ],
    });
    await render(out);
    const view = await resultView(app);
    assert.deepEqual(view.findings, expectedFindings(out));
    const look = await app.execute(`
      return [...document.querySelectorAll('#findings .finding')].map((f) => {
        const badge = f.querySelector('.badge');
        return [getComputedStyle(f).borderLeftColor, getComputedStyle(f).borderLeftWidth,
                getComputedStyle(badge).color, getComputedStyle(badge).textTransform];
      });`);
    assert.deepEqual(look, [
      [HIGH, '5px', HIGH, 'uppercase'],
      [MEDIUM, '5px', MEDIUM, 'uppercase'],
      [INFO, '5px', INFO, 'uppercase'],
    ]);
    assert.deepEqual(
      view.cards.map((c) => c.num),
      ['1', '+1', '\u22121', '1', '1'],
      'no card for info findings',
    );
    assert.equal(view.cards.length, 5);
  });

  it('tags added, removed and reordered sections and leaves unchanged ones out', async () => {
    const out = answer({
      sections: [
        section('kept', 'unchanged'),
        section('mod', 'modified'),
        section('new', 'added', { reordered: true }),
        section('gone', 'removed'),
        section('shuffled', 'modified', {
          reordered: true,
          lines: [
            { kind: 'same', text: 'b' },
            { kind: 'same', text: 'a' },
          ],
        }),
      ],
    });
    await render(out);
    const view = await resultView(app);
    assert.deepEqual(
      view.sections.map((s) => [s.name, s.tags, s.counts]),
      [
        ['mod', [], '+1 \u22121'],
        ['new', ['added', 'reordered'], '+1 \u22120'],
        ['gone', ['removed'], '+0 \u22121'],
        ['shuffled', ['reordered'], '+0 \u22120'],
      ],
    );
    assert.deepEqual(view.sections, expectedSections(out));
  });

  it('draws the first 200 of 250 changed sections, all closed', async () => {
    const sections = [];
    for (let i = 0; i < 250; i++) {
      sections.push(section(`changed ${i}`, 'modified'));
      if (i % 50 === 0) sections.push(section(`same ${i}`, 'unchanged'));
    }
    const out = answer({ sections });
    await render(out);
    const view = await resultView(app);
    assert.equal(view.sections.length, 200);
    assert.equal(view.sections[199].name, 'changed 199');
    assert.ok(view.sections.every((s) => !s.open));
    assert.deepEqual(view.sections, expectedSections(out));
    assert.equal(view.cards[0].num, '250', 'the counts keep the full totals');
    assert.equal(view.cards[1].num, '+250');
  });

  it('hides the report buttons of an answer without paths', async () => {
    await render(answer({ paths: false }));
    const view = await resultView(app);
    assert.equal(view.reportHidden, true);
    assert.equal(view.csvHidden, true);
    await render(answer({}));
    const shown = await resultView(app);
    assert.equal(shown.reportHidden, false);
    assert.equal(shown.csvHidden, false);
  });

  it('stacks the columns at 900px or less', async () => {
    // The window cannot be made narrower than 960px, so the page is shown in a
    // frame of 880px inside itself; the frame borrows the window's bridge, which
    // the program installs in the top frame only.
    const beforeCfg = writeFixture(app, 'before.cfg');
    const afterCfg = writeFixture(app, 'after.cfg');
    const failure = await app.executeAsync(
      `const [oldFile, newFile, done] = arguments;
      const frame = document.createElement('iframe');
      frame.id = 'narrow-frame';
      frame.width = '880';
      frame.height = String(window.innerHeight);
      // Pinned over the page, so that the screenshot of the frame shows it whole.
      Object.assign(frame.style, { position: 'fixed', top: '0', left: '0', zIndex: '100', border: '0' });
      frame.addEventListener('load', async () => {
        try {
          const page = frame.contentWindow;
          const bridge = window.__PELMORA__;
          page.pelmoraBridge = () => bridge;
          await bridge.invoke('add_device', { name: 'core-sw1' });
          await bridge.invoke('add_snapshot', { device: 'core-sw1', file: oldFile, note: 'baseline' });
          await bridge.invoke('add_snapshot', { device: 'core-sw1', file: newFile, note: '' });
          await page.selectDevice('core-sw1');
          page.lastOut = await bridge.invoke('diff_snapshots', { device: 'core-sw1', from: 1, to: 2 });
          page.renderResult();
          done(null);
        } catch (e) {
          done(String(e && e.message !== undefined ? e.message : e));
        }
      });
      frame.src = 'index.html';
      document.body.prepend(frame);`,
      [beforeCfg, afterCfg],
    );
    assert.equal(failure, null);
    const layout = await app.execute(`
      const doc = document.getElementById('narrow-frame').contentDocument;
      const side = doc.querySelector('.side').getBoundingClientRect();
      const results = doc.querySelector('.results').getBoundingClientRect();
      return {
        columns: doc.defaultView.getComputedStyle(doc.querySelector('.main')).gridTemplateColumns.split(' ').length,
        sidePosition: doc.defaultView.getComputedStyle(doc.querySelector('.side')).position,
        resultsBelowSide: results.top >= side.bottom,
        sameWidth: Math.abs(results.width - side.width) < 1,
      };`);
    assert.deepEqual(layout, { columns: 1, sidePosition: 'static', resultsBelowSide: true, sameWidth: true });
    await elementScreenshot(app, '#narrow-frame', 'narrow-layout.png');

    const wide = await app.execute(`
      return {
        columns: getComputedStyle(document.querySelector('.main')).gridTemplateColumns,
        sidePosition: getComputedStyle(document.querySelector('.side')).position,
      };`);
    assert.deepEqual(wide.sidePosition, 'sticky');
    assert.match(wide.columns, /^330px \d+(\.\d+)?px$/);
    await app.execute("document.getElementById('narrow-frame').remove();");
  });

  it('builds a closed section\'s rows when it is first opened, all of them, and keeps them', async () => {
    // 13 sections start closed; one of them is larger than a screen.
    const big = Array.from({ length: 1500 }, (_, i) => ({
      kind: i % 3 === 0 ? 'added' : i % 3 === 1 ? 'removed' : 'same',
      text: ` permit tcp any host 10.0.${i >> 8}.${i & 255} eq ${i}`,
    }));
    const sections = Array.from({ length: 12 }, (_, i) => section(`s${i}`, 'modified'));
    sections.splice(5, 0, section('ip access-list extended BIG', 'modified', { lines: big }));
    const out = answer({ sections });
    await render(out);
    assert.equal(await app.execute("return document.querySelectorAll('#sections .l').length;"), 0, 'nothing built while closed');

    const summaries = await app.findAll('#sections summary');
    await app.click(summaries[5]);
    await app.waitUntil(
      "const d = document.querySelectorAll('#sections details')[5]; return d.open && !d.hasAttribute('aria-busy') && d.querySelectorAll('.l').length > 0",
    );
    const shown = await app.execute(`
      const d = document.querySelectorAll('#sections details')[5];
      window.__firstRow = d.querySelector('.l');
      return {
        others: document.querySelectorAll('#sections .l').length - d.querySelectorAll('.l').length,
        lines: [...d.querySelectorAll('.l')].map((l) => [l.className, l.firstChild.textContent, l.lastChild.textContent]),
      };`);
    assert.equal(shown.others, 0, 'the other closed sections stay unbuilt');
    const expected = expectedSections(out)[5].lines.map((l) => [l.className, l.sign, l.text]);
    assert.deepEqual(shown.lines, expected, 'every line, in order, as an open section shows it');

    // Closing and opening again rebuilds nothing.
    await app.click(summaries[5]);
    await app.click(summaries[5]);
    const again = await app.execute(`
      const d = document.querySelectorAll('#sections details')[5];
      return [d.open, d.querySelectorAll('.l').length, d.querySelector('.l') === window.__firstRow];`);
    assert.deepEqual(again, [true, big.length, true]);

    // What resultView reads of closed sections is what opening them shows.
    await app.click(summaries[5]);
    assert.deepEqual((await resultView(app)).sections, expectedSections(out));
  });

  it('wraps lines at spaces and splits a token only when it alone is wider than the row', async () => {
    // Words and addresses: no break opportunity inside any of them but the spaces.
    const words = Array.from({ length: 40 }, (_, i) => `word${i} 10.20.${i}.254`).join(' ');
    const token = 'community' + 'A1b2C3d4'.repeat(40);
    const out = answer({
      sections: [
        section('interface Port-channel1', 'modified', {
          lines: [
            { kind: 'same', text: ` description ${words}` },
            { kind: 'added', text: ` snmp-server ${token} RO` },
          ],
        }),
      ],
    });
    await render(out);
    const shape = await app.execute(`
      const rows = [...document.querySelectorAll('#sections .l')];
      rows[0].scrollIntoView();
      const lines = (node) => {
        const range = document.createRange();
        range.selectNodeContents(node);
        return new Set([...range.getClientRects()].map((r) => Math.round(r.bottom))).size;
      };
      // Each space-separated word of a row, as a range of its own: broken when it spans two lines.
      const brokenWords = (row) => {
        const text = row.lastChild;
        const broken = [];
        const re = /\\S+/g;
        let m;
        while ((m = re.exec(text.data))) {
          const range = document.createRange();
          range.setStart(text, m.index);
          range.setEnd(text, m.index + m[0].length);
          // Empty boxes at a line's edge are not pieces of the word.
          const pieces = [...range.getClientRects()].filter((r) => r.width > 0.5);
          if (new Set(pieces.map((r) => Math.round(r.bottom))).size > 1) broken.push(m[0]);
        }
        return broken;
      };
      return { wordsLines: lines(rows[0]), wordsBroken: brokenWords(rows[0]), tokenLines: lines(rows[1]), tokenBroken: brokenWords(rows[1]) };`);
    assert.ok(shape.wordsLines > 1, 'the long line wraps');
    assert.deepEqual(shape.wordsBroken, [], 'no word that fits a row is split');
    assert.ok(shape.tokenLines > 1, 'a token wider than the row still wraps');
    assert.deepEqual(shape.tokenBroken, [token], 'only that token is split');
    await app.execute("document.getElementById('sections').scrollIntoView();");
    await screenshot(app, 'wrapped-lines.png');
  });
});
