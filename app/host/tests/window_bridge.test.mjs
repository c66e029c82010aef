// Drives the real window through WebDriver: the served page, the script
// object, the commands and the services with their grants.
import { strict as assert } from 'node:assert';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

import { startPelmora } from '../../tests/support/pelmora-session.mjs';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const CSP =
  "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; object-src 'none'; " +
  "base-uri 'none'; frame-ancestors 'none'";

// Runs `body` (a promise-valued expression over `pelmora`) in the page: { ok, value } or { ok: false, error }.
function callInPage(app, body, args = []) {
  return app.executeAsync(
    `const done = arguments[arguments.length - 1];
     const pelmora = window.__PELMORA__;
     Promise.resolve().then(() => ${body}).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, error: typeof error === 'string' ? error : String(error) }));`,
    args,
  );
}

const START_PAGE = 'pelmora://app/index.html';

describe('the window under WebDriver', () => {
  let app;
  let configs;

  // Watches the page's address for `ms` and returns it: the first address
  // other than the start page, else the start page once the time is up.
  async function addressAfter(ms) {
    const until = Date.now() + ms;
    for (;;) {
      const address = await app.execute('return location.href');
      if (address !== START_PAGE || Date.now() > until) return address;
      await sleep(20);
    }
  }

  before(async () => {
    app = await startPelmora();
    configs = await mkdtemp(path.join(tmpdir(), 'pelmora-configs-'));
    await writeFile(path.join(configs, 'before.cfg'), 'hostname edge1\n!\ninterface Gi0/1\n description uplink\n');
    await writeFile(
      path.join(configs, 'after.cfg'),
      'hostname edge1\n!\ninterface Gi0/1\n description uplink\n!\nip http server\n',
    );
  });
  after(async () => {
    await app?.close();
    if (configs) await rm(configs, { recursive: true, force: true });
  });

  test('serves the three files of the page with their types and policy', async () => {
    const served = await callInPage(
      app,
      `Promise.all(['/index.html', '/main.js', '/styles.css'].map((p) => fetch(p).then(async (r) =>
         [p, r.status, r.headers.get('content-type'), r.headers.get('content-security-policy'), (await r.text()).length > 0])))`,
    );
    assert.deepEqual(served, {
      ok: true,
      value: [
        ['/index.html', 200, 'text/html; charset=utf-8', CSP, true],
        ['/main.js', 200, 'text/javascript; charset=utf-8', CSP, true],
        ['/styles.css', 200, 'text/css; charset=utf-8', CSP, true],
      ],
    });
    assert.equal(await app.execute('return location.href'), 'pelmora://app/index.html');
  });

  test('refuses every other path', async () => {
    for (const other of ['/', '/other.html', '/index.htm', '/MAIN.JS']) {
      const fetched = await callInPage(app, `fetch(arguments[0]).then((r) => r.status)`, [other]);
      assert.equal(fetched.ok, false, other);
      assert.match(String(fetched.error), /TypeError/, other);
    }
  });

  test('runs no inline script and leaves our own origin for nothing', async () => {
    const inline = await app.execute(`
      const script = document.createElement('script');
      script.textContent = 'window.inlineRan = true';
      document.head.append(script);
      return window.inlineRan === true;`);
    assert.equal(inline, false);
    assert.equal(await app.execute('return window.open("pelmora://app/index.html")'), null);
    // Targets that load at once without a network: a navigation that got
    // through would show in the address within a few frames.
    const targets = [
      'about:blank',
      pathToFileURL(path.join(configs, 'before.cfg')).href,
      'pelmora://application/index.html',
    ];
    for (const target of targets) {
      await app.execute('location.href = arguments[0];', [target]);
      assert.equal(await addressAfter(2000), START_PAGE, target);
    }
    // A same-page move, which the view allows, shows at once, so the watch sees moves.
    await app.execute(`location.href = '#moved'`);
    assert.equal(await addressAfter(2000), `${START_PAGE}#moved`);
    await app.execute(`history.replaceState(null, '', '${START_PAGE}')`);
  });

  test('exposes one frozen script object with the command bridge and both services', async () => {
    const shape = await app.execute(`
      const p = window.__PELMORA__;
      window.__PELMORA__ = null;
      return [Object.keys(p), Object.keys(p.dialog), Object.keys(p.opener), Object.isFrozen(p), window.__PELMORA__ === p];`);
    assert.deepEqual(shape, [
      ['invoke', 'dialog', 'opener'],
      ['open', 'save', 'message'],
      ['openUrl', 'revealItemInDir', 'openPath'],
      true,
      true,
    ]);
  });

  test('a quick diff goes through the bridge and back, with its reports written', async () => {
    const oldPath = path.join(configs, 'before.cfg');
    const newPath = path.join(configs, 'after.cfg');
    // Key order is checked in the page: WebDriver's own serialisation sorts keys.
    const answer = await callInPage(
      app,
      `pelmora.invoke('quick_diff', { old: arguments[0], new: arguments[1] }).then((v) => [Object.keys(v), v])`,
      [oldPath, newPath],
    );
    assert.equal(answer.ok, true, JSON.stringify(answer));
    const [keys, { result, report, csv }] = answer.value;
    assert.deepEqual(keys, ['result', 'report', 'csv']);
    assert.equal(result.old_label, 'before.cfg');
    assert.equal(result.new_label, 'after.cfg');
    const reports = path.join(app.dataHome, 'Quorvane', 'Pelmora', 'reports');
    assert.equal(path.dirname(path.dirname(report)), reports);
    assert.equal(path.basename(report), 'report.html');
    assert.equal(path.basename(csv), 'changes.csv');
    assert.ok(existsSync(report) && existsSync(csv));

    // The report and CSV are open to the opener; the JSON copy beside them is not.
    const jsonCopy = path.join(path.dirname(report), 'diff.json');
    assert.deepEqual(await callInPage(app, 'pelmora.opener.openPath(arguments[0])', [jsonCopy]), {
      ok: false,
      error: `not allowed to open ${jsonCopy}: only the report.html and changes.csv of a comparison can be opened`,
    });
  });

  test('errors, unknown commands and bad arguments reject with their message', async () => {
    const missing = path.join(configs, 'missing.cfg');
    const cases = [
      {
        desc: 'a command error',
        call: ['quick_diff', { old: missing, new: missing }],
        error: `cannot read ${missing}: No such file or directory (os error 2)`,
      },
      { desc: 'an unknown command', call: ['Quick_Diff', {}], error: 'unknown command `Quick_Diff`' },
      {
        desc: 'a missing argument',
        call: ['quick_diff', { old: missing }],
        error: 'invalid argument `new` of command `quick_diff`: the key is missing',
      },
    ];
    for (const c of cases) {
      assert.deepEqual(await app.bridge(...c.call), { ok: false, error: c.error }, c.desc);
    }
    // Arguments that cannot become JSON never leave the page.
    const cyclic = await callInPage(app, `(() => { const a = {}; a.self = a; return pelmora.invoke('list_devices', a); })()`);
    assert.equal(cyclic.ok, false);
    assert.equal(typeof cyclic.error, 'string');
    // The window goes on answering after every refusal.
    assert.deepEqual(await app.bridge('list_devices', {}), { ok: true, value: [] });
  });

  test('services refuse what the window is not granted', async () => {
    const cases = [
      {
        desc: 'a path outside the reports',
        body: `pelmora.opener.openPath('/etc/passwd')`,
        error: 'not allowed to open /etc/passwd: only the report.html and changes.csv of a comparison can be opened',
      },
      {
        desc: 'a file URL',
        body: `pelmora.opener.openUrl('file:///etc/passwd')`,
        error: 'not allowed to open file:///etc/passwd: only http, https, mailto and tel links can be opened',
      },
      {
        desc: 'mistyped dialog options',
        body: `pelmora.dialog.open({ filters: 'cfg' })`,
        error: 'dialog.open: filters must be a list of { name, extensions }',
      },
    ];
    for (const c of cases) assert.deepEqual(await callInPage(app, c.body), { ok: false, error: c.error }, c.desc);

    // Services and operations the script object does not offer, sent on the raw channel.
    for (const name of ['dialog.ask', 'shell.execute', 'opener', 'opener.launch']) {
      const answer = await callInPage(
        app,
        `window.webkit.messageHandlers.pelmora.postMessage(JSON.stringify({ kind: 'service', name: arguments[0], args: '{}' }))`,
        [name],
      );
      assert.deepEqual(answer, { ok: false, error: `Error: ${name} is not allowed in the main window` }, name);
    }
    // Each opener operation reads its own argument, and only as a string.
    const mistyped = [
      ['opener.openUrl', '{"path":"https://example.org"}', 'opener.openUrl: url must be a string'],
      ['opener.openPath', '{"url":"/tmp/report.html"}', 'opener.openPath: path must be a string'],
      ['opener.revealItemInDir', '{"path":5}', 'opener.revealItemInDir: path must be a string'],
    ];
    for (const [name, args, error] of mistyped) {
      const answer = await callInPage(
        app,
        `window.webkit.messageHandlers.pelmora.postMessage(JSON.stringify({ kind: 'service', name: arguments[0], args: arguments[1] }))`,
        [name, args],
      );
      assert.deepEqual(answer, { ok: false, error: `Error: ${error}` }, name);
    }
  });

  test('an unknown command is refused before its arguments are read', async () => {
    for (const args of ['[', 'not JSON', '[]', '{}']) {
      const answer = await callInPage(
        app,
        `window.webkit.messageHandlers.pelmora.postMessage(JSON.stringify({ kind: 'command', name: 'nope', args: arguments[0] }))`,
        [args],
      );
      assert.deepEqual(answer, { ok: false, error: 'Error: unknown command `nope`' }, args);
    }
    const known = await callInPage(
      app,
      `window.webkit.messageHandlers.pelmora.postMessage(JSON.stringify({ kind: 'command', name: 'list_devices', args: '[' }))`,
    );
    assert.deepEqual(known, { ok: false, error: 'Error: invalid arguments of command `list_devices`: not valid JSON' });
  });

  // The shown top-level windows with this title (GTK's hidden leader window shares the application's name).
  const shownWindows = async (title) =>
    (await run('xwininfo', ['-root', '-children'], { env: { ...process.env, DISPLAY: app.display } })).stdout
      .split('\n')
      .filter((line) => line.includes(`"${title}": ("pelmora" "Pelmora")`) && !/\s10x10\+/.test(line));
  const waitForWindow = async (title) => {
    for (let tries = 0; (await shownWindows(title)).length === 0; tries++) {
      assert.ok(tries < 200, `no window titled ${title} appeared`);
      await sleep(50);
    }
  };
  const closeWindow = (title) =>
    run(process.env.PELMORA_CLOSE_WINDOW, [title], { env: { ...process.env, DISPLAY: app.display } });

  test('alert shows a message box and the script goes on at once', async () => {
    assert.equal((await shownWindows('Pelmora')).length, 0);
    assert.equal(await app.execute(`alert('Reports written'); return 'went on';`), 'went on');
    await waitForWindow('Pelmora');
    // The box does not block the page.
    assert.equal(await app.execute('return document.title'), 'Pelmora');
    assert.deepEqual(await app.bridge('list_devices', {}), { ok: true, value: [] });
    await closeWindow('Pelmora');
  });

  test('a message that arrives while the box is open replaces its text instead of stacking a box', async () => {
    await app.execute(`alert('Pick both config files first.');`);
    await waitForWindow('Pelmora');
    assert.equal(
      await app.execute(`alert('cannot read a.cfg'); alert('cannot read b.cfg'); return 'went on';`),
      'went on',
    );
    // A round trip through the program's event loop: any new box would be mapped by now.
    await app.bridge('list_devices', {});
    assert.equal((await shownWindows('Pelmora')).length, 1);
    await closeWindow('Pelmora');
    for (let tries = 0; (await shownWindows('Pelmora')).length > 0; tries++) {
      assert.ok(tries < 200, 'the box did not close');
      await sleep(50);
    }
    // Once closed, the next message opens a box again.
    await app.execute(`alert('Pick both config files first.');`);
    await waitForWindow('Pelmora');
    await closeWindow('Pelmora');
  });

  test('the open dialog and the message box answer when they are closed', async () => {
    await app.execute(`
      window.answers = [];
      const keep = (name) => (value) => window.answers.push([name, value]);
      const config = [{ name: 'Config', extensions: ['cfg', 'conf', 'txt', 'log', '*'] }];
      window.__PELMORA__.dialog.open({ filters: config, multiple: false }).then(keep('open'), keep('open failed'));`);
    await waitForWindow('Pelmora');
    assert.deepEqual(await app.execute('return window.answers'), []);
    await closeWindow('Pelmora');
    assert.deepEqual(await app.waitUntil('return window.answers.length > 0 && window.answers'), [['open', null]]);

    await app.execute(`window.__PELMORA__.dialog.message('Saved', { title: 'Notice' })
      .then((value) => window.answers.push(['message', value]));`);
    await waitForWindow('Notice');
    await closeWindow('Notice');
    assert.deepEqual(await app.waitUntil('return window.answers.length > 1 && window.answers'), [
      ['open', null],
      ['message', null],
    ]);
  });

  test('the window opens at 1220 by 800 and cannot be made smaller than 960 by 640', async () => {
    assert.deepEqual(await app.windowRect(), { x: 0, y: 0, width: 1220, height: 800 });
    await app.setWindowRect({ width: 500, height: 400 });
    assert.deepEqual(await app.windowRect(), { x: 0, y: 0, width: 960, height: 640 });
    await app.setWindowRect({ width: 1500, height: 950 });
    assert.deepEqual(await app.windowRect(), { x: 0, y: 0, width: 1500, height: 950 });
  });
});
