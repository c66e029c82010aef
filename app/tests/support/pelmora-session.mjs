// Drives the real Pelmora window end to end: its own Xvfb, WebKitWebDriver and
// one W3C WebDriver session whose browser is build/bin/pelmora --automation.
//
//   import { startPelmora } from '<repo>/app/tests/support/pelmora-session.mjs';
//
//   const app = await startPelmora({ dataHome });        // dataHome: optional, a fresh temp folder otherwise
//   try {
//     const id = await app.find('#quick-diff-btn');
//     await app.click(id);
//     const answer = await app.bridge('list_devices', {}); // { ok: true, value } or { ok: false, error }
//   } finally {
//     await app.close();                                  // ends the session, the driver and Xvfb
//   }
//
// Options of startPelmora:
//   binary   the program; default $PELMORA_BIN (CTest sets it), else <repo>/build/bin/pelmora
//   dataHome XDG_DATA_HOME of the program (Pelmora's data lands in dataHome/Quorvane/Pelmora);
//            default: a temp folder removed by close()
//   env      extra environment variables for the program
//   screen   Xvfb screen, default '1600x1000x24'
//
// The returned object (all methods async unless noted):
//   display, dataHome, tempRoot, env   (plain fields; env is the program's environment)
//   execute(script, args)      run a function body in the page, return its value
//   executeAsync(script, args) the same; the body ends by calling arguments[arguments.length - 1](value)
//   bridge(name, args)         window.__PELMORA__.invoke: { ok: true, value } or { ok: false, error }
//   find(css) / findAll(css)   element id(s); find throws when nothing matches
//   waitFor(css, ms)           poll until an element matches; its id
//   waitUntil(script, ms)      poll a function body until it returns a truthy value; that value
//   click(id), clear(id), type(id, text), text(id), attribute(id, name), property(id, name)
//   displayed(id), enabled(id)
//   title(), screenshot(path), windowRect(), setWindowRect({x, y, width, height})
//   request(method, path, body)  raw WebDriver call below /session/<id>
//   close()
// A WebDriver error is thrown as an Error whose message is "<error>: <message>".
import { spawn } from 'node:child_process';
import { access, mkdtemp, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';
const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// How long a wait lasts before it fails. Waits end as soon as their condition
// holds, so a generous bound costs nothing on a quiet machine and keeps a
// loaded one (parallel test suites, a busy CI host) from failing slow steps.
const WAIT_MS = 30000;

// Starts Xvfb on a free display (Xvfb picks it and writes it to -displayfd).
// Returns { display: ':N', stop() }.
export async function startXvfb({ screen = '1600x1000x24' } = {}) {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp', '-noreset'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  xvfb.stderr.on('data', (chunk) => (stderr += chunk));
  const display = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`Xvfb did not start: ${stderr}`)), 15000);
    xvfb.stdio[3].on('data', (chunk) => {
      out += chunk;
      if (out.includes('\n')) {
        clearTimeout(timer);
        resolve(`:${out.trim()}`);
      }
    });
    xvfb.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`Xvfb exited with ${code}: ${stderr}`));
    });
  });
  return {
    display,
    async stop() {
      if (xvfb.exitCode !== null || xvfb.signalCode !== null) return;
      const gone = new Promise((resolve) => xvfb.once('exit', resolve));
      xvfb.kill('SIGTERM');
      await gone;
    },
  };
}

// The fonts every test run of Pelmora sees, whatever the machine has installed:
// layout depends on their metrics. Its cache lands in the run's XDG_CACHE_HOME.
export const testFontConfig = path.join(path.dirname(fileURLToPath(import.meta.url)), 'test-fonts.conf');

// Without them every layout would fall back to nothing; say what to install instead.
async function checkTestFonts() {
  const files = [...(await readFile(testFontConfig, 'utf8')).matchAll(/<glob>(\/[^<*]+)<\/glob>/g)].map((m) => m[1]);
  const missing = [];
  for (const file of files) await access(file).catch(() => missing.push(file));
  if (missing.length > 0) {
    throw new Error(`test fonts missing (scripts/install-deps.sh installs fonts-dejavu-core): ${missing.join(' ')}`);
  }
}

// The environment a test run of Pelmora needs: its display, private XDG folders
// (so nothing touches the real data folder), pinned fonts and scale, and no
// desktop services.
export async function testEnvironment({ display, tempRoot, dataHome, env = {} }) {
  const folder = (name) => path.join(tempRoot, name);
  for (const name of ['home', 'runtime', 'config', 'cache']) await mkdir(folder(name), { recursive: true, mode: 0o700 });
  await mkdir(dataHome, { recursive: true });
  await checkTestFonts();
  return {
    ...process.env,
    DISPLAY: display,
    HOME: folder('home'),
    XDG_DATA_HOME: dataHome,
    XDG_RUNTIME_DIR: folder('runtime'),
    XDG_CONFIG_HOME: folder('config'),
    XDG_CACHE_HOME: folder('cache'),
    GSETTINGS_BACKEND: 'memory',
    FONTCONFIG_FILE: testFontConfig,
    GDK_SCALE: '1',
    GDK_DPI_SCALE: '1',
    NO_AT_BRIDGE: '1',
    GDK_BACKEND: 'x11',
    WAYLAND_DISPLAY: '',
    // bubblewrap cannot set up WebKit's sandbox when the tests run as root in CI.
    WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: '1',
    ...env,
  };
}

export function pelmoraBinary(binary) {
  return binary ?? process.env.PELMORA_BIN ?? path.join(repoRoot, 'build/bin/pelmora');
}

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

async function webdriver(base, method, route, body) {
  const response = await fetch(`${base}${route}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = await response.json();
  const value = reply.value;
  // WebDriver errors come with an error status; a 200 value may well hold an `error` key of the page's.
  if (!response.ok) {
    throw new Error(`${value?.error ?? response.status}: ${value?.message ?? ''}`);
  }
  return value;
}

export async function startPelmora({ binary, dataHome, env = {}, screen } = {}) {
  const tempRoot = await mkdtemp(path.join(tmpdir(), 'pelmora-e2e-'));
  const ownDataHome = dataHome === undefined;
  dataHome ??= path.join(tempRoot, 'data');
  const cleanup = [];
  const undo = async () => {
    for (const step of cleanup.reverse()) await step().catch(() => {});
    // The program's web processes may still be flushing caches for a moment after the session ends.
    const remove = (folder) => rm(folder, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    await remove(tempRoot);
    if (ownDataHome) await remove(dataHome);
  };
  try {
    const xvfb = await startXvfb({ screen });
    cleanup.push(() => xvfb.stop());
    const programEnv = await testEnvironment({ display: xvfb.display, tempRoot, dataHome, env });

    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: programEnv,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let driverLog = '';
    driver.stdout.on('data', (chunk) => (driverLog += chunk));
    driver.stderr.on('data', (chunk) => (driverLog += chunk));
    cleanup.push(async () => {
      if (driver.exitCode !== null || driver.signalCode !== null) return;
      const gone = new Promise((resolve) => driver.once('exit', resolve));
      driver.kill('SIGTERM');
      await gone;
    });
    const base = `http://127.0.0.1:${port}`;
    for (let tries = 0; ; tries++) {
      try {
        await webdriver(base, 'GET', '/status');
        break;
      } catch (error) {
        if (tries > 100 || driver.exitCode !== null) throw new Error(`WebKitWebDriver did not start: ${driverLog}`);
        await sleep(100);
      }
    }

    const created = await webdriver(base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: path.resolve(pelmoraBinary(binary)), args: ['--automation'] },
        },
      },
    });
    const sessionId = created.sessionId;
    const request = (method, route, body) => webdriver(base, method, `/session/${sessionId}${route}`, body);
    cleanup.push(() => request('DELETE', ''));

    const app = {
      display: xvfb.display,
      dataHome,
      tempRoot,
      env: programEnv,
      sessionId,
      request,
      execute: (script, args = []) => request('POST', '/execute/sync', { script, args }),
      executeAsync: (script, args = []) => request('POST', '/execute/async', { script, args }),
      bridge: (name, args) =>
        request('POST', '/execute/async', {
          script: `const done = arguments[2];
            window.__PELMORA__.invoke(arguments[0], arguments[1]).then(
              (value) => done({ ok: true, value }),
              (error) => done({ ok: false, error }));`,
          args: [name, args],
        }),
      find: async (css) => (await request('POST', '/element', { using: 'css selector', value: css }))[ELEMENT_KEY],
      findAll: async (css) =>
        (await request('POST', '/elements', { using: 'css selector', value: css })).map((e) => e[ELEMENT_KEY]),
      waitFor: async (css, ms = WAIT_MS) => {
        const until = Date.now() + ms;
        for (;;) {
          const found = await app.findAll(css);
          if (found.length > 0) return found[0];
          if (Date.now() > until) throw new Error(`no element matches ${css} after ${ms} ms`);
          await sleep(50);
        }
      },
      waitUntil: async (script, ms = WAIT_MS) => {
        const until = Date.now() + ms;
        for (;;) {
          const value = await app.execute(script);
          if (value) return value;
          if (Date.now() > until) throw new Error(`still false after ${ms} ms: ${script}`);
          await sleep(50);
        }
      },
      click: (id) => request('POST', `/element/${id}/click`, {}),
      clear: (id) => request('POST', `/element/${id}/clear`, {}),
      type: (id, text) => request('POST', `/element/${id}/value`, { text }),
      text: (id) => request('GET', `/element/${id}/text`),
      attribute: (id, name) => request('GET', `/element/${id}/attribute/${encodeURIComponent(name)}`),
      property: (id, name) => request('GET', `/element/${id}/property/${encodeURIComponent(name)}`),
      displayed: (id) => request('GET', `/element/${id}/displayed`),
      enabled: (id) => request('GET', `/element/${id}/enabled`),
      title: () => request('GET', '/title'),
      screenshot: async (file) => writeFile(file, Buffer.from(await request('GET', '/screenshot'), 'base64')),
      windowRect: () => request('GET', '/window/rect'),
      setWindowRect: (rect) => request('POST', '/window/rect', rect),
      close: undo,
    };
    // The session starts as soon as the window exists; wait for the page and its bridge.
    await app.waitUntil("return document.readyState === 'complete' && !!window.__PELMORA__", 20000);
    return app;
  } catch (error) {
    await undo();
    throw error;
  }
}
