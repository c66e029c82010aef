// Starts the real program without WebDriver: the exit codes, and the main
// window as the window system sees it.
import { strict as assert } from 'node:assert';
import { execFile, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { pelmoraBinary, startXvfb, testEnvironment } from '../../tests/support/pelmora-session.mjs';

const binary = pelmoraBinary();
const closeWindow = process.env.PELMORA_CLOSE_WINDOW;
const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function runToEnd(args, env) {
  return new Promise((resolve) => {
    const child = spawn(binary, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.on('exit', (code) => resolve({ code, stderr }));
  });
}

// xwininfo's line for the top-level window with this exact title, or undefined.
async function topLevelWindow(display, title) {
  const { stdout } = await run('xwininfo', ['-root', '-children'], { env: { ...process.env, DISPLAY: display } });
  return stdout.split('\n').find((line) => line.includes(`"${title}": (`));
}

describe('start-up without a usable display', () => {
  let tempRoot;
  let env;
  before(async () => {
    tempRoot = await mkdtemp(path.join(tmpdir(), 'pelmora-start-'));
    env = await testEnvironment({ display: '', tempRoot, dataHome: path.join(tempRoot, 'data') });
    delete env.DISPLAY;
  });
  after(() => rm(tempRoot, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 }));

  test('ends with 101 and says why on stderr', async () => {
    const cases = [
      { desc: 'DISPLAY not set', args: [], env: {}, stderr: 'error while running Pelmora: cannot open display (DISPLAY is not set)\n' },
      { desc: 'no server on the display', args: [], env: { DISPLAY: ':4729' }, stderr: 'error while running Pelmora: cannot open display :4729\n' },
      { desc: 'display given on the command line', args: ['--display=:4731'], env: {}, stderr: 'error while running Pelmora: cannot open display :4731\n' },
      { desc: 'an unknown flag', args: ['--no-such-flag'], env: { DISPLAY: ':4729' }, stderr: 'error while running Pelmora: Unknown option --no-such-flag\n' },
    ];
    for (const c of cases) {
      const { code, stderr } = await runToEnd(c.args, { ...env, ...c.env });
      assert.equal(code, 101, c.desc);
      assert.equal(stderr, c.stderr, c.desc);
    }
    assert.equal(existsSync(path.join(tempRoot, 'data', 'Quorvane')), false, 'nothing written to the data folder');
  });
});

describe('the main window', () => {
  let xvfb;
  let tempRoot;
  let env;
  let program;
  let exited;
  let display;
  const title = 'Pelmora \u2014 Quorvane';
  // xprop -name cannot match the title's em dash, so the window is named by its id.
  const xprop = async (...args) => {
    const id = (await topLevelWindow(display, title)).trim().split(' ')[0];
    return (await run('xprop', ['-id', id, ...args], { env: { ...process.env, DISPLAY: display } })).stdout;
  };

  before(async () => {
    xvfb = await startXvfb();
    display = xvfb.display;
    tempRoot = await mkdtemp(path.join(tmpdir(), 'pelmora-window-'));
    env = await testEnvironment({ display, tempRoot, dataHome: path.join(tempRoot, 'data') });
    program = spawn(binary, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    program.stderr.resume();
    exited = new Promise((resolve) => program.on('exit', (code, signal) => resolve({ code, signal })));
    for (let tries = 0; !(await topLevelWindow(display, title)); tries++) {
      assert.ok(tries < 300, 'the window did not appear');
      await sleep(50);
    }
  });
  after(async () => {
    if (program.exitCode === null && program.signalCode === null) program.kill('SIGKILL');
    await xvfb.stop();
    await rm(tempRoot, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  });

  test('opens at 1220 by 800 with its title, placed by the system', async () => {
    const line = await topLevelWindow(display, title);
    // No window manager runs under Xvfb, so an unplaced window stays at the origin: it was not centred.
    assert.match(line, /"Pelmora — Quorvane": \("pelmora" "Pelmora"\)\s+1220x800\+0\+0/);
    assert.equal(await xprop('WM_WINDOW_ROLE'), 'WM_WINDOW_ROLE(STRING) = "main"\n');
  });

  test('asks for at least 960 by 640 and sets no maximum', async () => {
    const hints = await xprop('WM_NORMAL_HINTS');
    assert.match(hints, /program specified minimum size: 960 by 640/);
    assert.doesNotMatch(hints, /maximum size/);
  });

  test('carries the 32 by 32 icon', async () => {
    const icon = await xprop('-notype', '_NET_WM_ICON');
    assert.match(icon, /Icon \(32 x 32\)/);
  });

  test('ends with 0 when the window is closed, having written nothing', async () => {
    await run(closeWindow, [title], { env: { ...process.env, DISPLAY: display } });
    assert.deepEqual(await exited, { code: 0, signal: null });
    assert.equal(existsSync(path.join(tempRoot, 'data', 'Quorvane')), false);
  });
});
