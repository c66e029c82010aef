// The Linux form of the program's resources: what `cmake --install` lays out,
// and the icon files, which the script in scripts/ must reproduce exactly.
import { strict as assert } from 'node:assert';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

const run = promisify(execFile);
const source = process.env.PELMORA_SOURCE_DIR;
const build = process.env.PELMORA_BUILD_DIR;
const iconFiles = ['32x32.png', '128x128.png', '128x128@2x.png', 'icon.ico', '32x32.rgba'];

describe('installed resources', () => {
  let prefix;
  before(async () => {
    prefix = await mkdtemp(path.join(tmpdir(), 'pelmora-install-'));
    await run('cmake', ['--install', build, '--prefix', prefix]);
  });
  after(() => rm(prefix, { recursive: true, force: true }));

  test('installs the program, its desktop entry and its icons', async () => {
    const desktop = await readFile(path.join(prefix, 'share/applications/com.quorvane.Pelmora.desktop'), 'utf8');
    assert.equal(
      desktop,
      [
        '[Desktop Entry]',
        'Type=Application',
        'Version=1.5',
        'X-Version=0.1.0',
        'Name=Pelmora',
        'Comment=Pelmora \u2014 see what changed in your network configs',
        'Exec=pelmora',
        'Icon=pelmora',
        'Terminal=false',
        'Categories=Network;Utility;',
        'StartupWMClass=pelmora',
        '',
      ].join('\n'),
    );
    const installed = [
      ['bin/pelmora', path.join(build, 'bin/pelmora')],
      ['share/icons/hicolor/32x32/apps/pelmora.png', path.join(source, 'icons/32x32.png')],
      ['share/icons/hicolor/128x128/apps/pelmora.png', path.join(source, 'icons/128x128.png')],
      ['share/icons/hicolor/256x256/apps/pelmora.png', path.join(source, 'icons/128x128@2x.png')],
      ['share/pelmora/icon.ico', path.join(source, 'icons/icon.ico')],
    ];
    for (const [target, origin] of installed) {
      assert.ok((await readFile(path.join(prefix, target))).equals(await readFile(origin)), target);
    }
  });
});

describe('icon files', () => {
  test('are what scripts/make-icons.py draws', async (t) => {
    const out = await mkdtemp(path.join(tmpdir(), 'pelmora-icons-'));
    try {
      try {
        await run('python3', [path.join(source, 'scripts/make-icons.py'), out]);
      } catch (error) {
        if (error.code === 'ENOENT') return t.skip('python3 is not installed');
        throw error;
      }
      for (const name of iconFiles) {
        assert.ok((await readFile(path.join(out, name))).equals(await readFile(path.join(source, 'icons', name))), name);
      }
    } finally {
      await rm(out, { recursive: true, force: true });
    }
  });

  test('hold PNG images of the sizes their names give', async () => {
    const pngSize = (data) => [data.readUInt32BE(16), data.readUInt32BE(20)];
    assert.deepEqual(pngSize(await readFile(path.join(source, 'icons/32x32.png'))), [32, 32]);
    assert.deepEqual(pngSize(await readFile(path.join(source, 'icons/128x128.png'))), [128, 128]);
    assert.deepEqual(pngSize(await readFile(path.join(source, 'icons/128x128@2x.png'))), [256, 256]);
    const ico = await readFile(path.join(source, 'icons/icon.ico'));
    const sizes = [];
    for (let i = 0; i < ico.readUInt16LE(4); i++) {
      const offset = ico.readUInt32LE(6 + 16 * i + 12);
      sizes.push(pngSize(ico.subarray(offset))[0]);
    }
    assert.deepEqual(sizes, [16, 24, 32, 48, 64, 256]);
    assert.equal((await readFile(path.join(source, 'icons/32x32.rgba'))).length, 4096);
  });
});
