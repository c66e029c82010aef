// The window process's own memory around one large quick diff through the
// page's bridge: its resident set before, its peak, and what it still holds 1
// and 5 seconds afterwards; and how long the answer took.
//   node bench/window-memory.mjs [BIN_FOLDER]     (default: build/bin)
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startPelmora } from '../app/tests/support/pelmora-session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const bin = path.resolve(process.argv[2] ?? path.join(here, '../build/bin'));
const binary = path.join(bin, 'pelmora');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The pelmora process started for this session's data folder.
function windowPid(dataHome) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) !== binary) continue;
      const environ = readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0');
      if (environ.includes(`XDG_DATA_HOME=${dataHome}`)) return entry;
    } catch {
      // A process that ended or is not ours.
    }
  }
  throw new Error('the window process was not found');
}

function memoryKiB(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const field = (name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))[1]);
  return { rss: field('VmRSS'), peak: field('VmHWM') };
}

const app = await startPelmora({ binary });
try {
  const pairs = path.join(app.tempRoot, 'ios');
  execFileSync('mkdir', ['-p', pairs]);
  execFileSync(path.join(bin, 'pelmora-genconfig'), ['ios', pairs]);
  const pid = windowPid(app.dataHome);
  const before = memoryKiB(pid);
  const started = process.hrtime.bigint();
  const answer = await app.bridge('quick_diff', { old: path.join(pairs, 'old.cfg'), new: path.join(pairs, 'new.cfg') });
  const elapsed = Number(process.hrtime.bigint() - started) / 1e6;
  if (!answer.ok) throw new Error(answer.error);
  const right_after = memoryKiB(pid);
  await sleep(1000);
  await app.bridge('list_devices', {});
  const after_1s = memoryKiB(pid);
  await sleep(4000);
  await app.bridge('list_devices', {});
  const after_5s = memoryKiB(pid);
  const mib = (kib) => (kib / 1024).toFixed(1);
  console.log(
    `window ${binary}: quick_diff answered in ${elapsed.toFixed(0)} ms; resident before ${mib(before.rss)} MiB, peak ${mib(after_5s.peak)} MiB, ` +
      `right after ${mib(right_after.rss)} MiB, 1 s after ${mib(after_1s.rss)} MiB, 5 s after ${mib(after_5s.rss)} MiB`,
  );
} finally {
  await app.close();
}
