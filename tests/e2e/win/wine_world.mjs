// The Windows launcher's web build under wine against a community published by
// vordhelm-publish and served by nginx, as `make run` serves it. Paths the
// launcher sees are Windows paths on wine's Z: drive.
import { spawn, execFileSync } from 'node:child_process';
import { createInterface } from 'node:readline';
import { mkdtemp, mkdir, writeFile, readFile, copyFile, rm, access, stat, readdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const repo = join(here, '..', '..', '..');
export const linuxBin = join(process.env.VDH_BUILD_DIR ?? join(repo, 'build'), 'bin');
export const winBin = join(process.env.VDH_WIN_BUILD_DIR ?? join(repo, 'build-win'), 'bin');
const wine = process.env.VDH_WINE ?? '/usr/lib/wine/wine64';

export const sleep = ms => new Promise(r => setTimeout(r, ms));
export const exists = p => access(p).then(() => true, () => false);
export const sizeOf = p => stat(p).then(s => s.size, () => -1);

// The Windows form of a Unix path, as wine maps it: Z:\tmp\...
export const winPath = p => 'Z:' + p.replaceAll('/', '\\');

export async function until(cond, ms = 20000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await cond()) return true;
    await sleep(50);
  }
  return cond();
}

// Incompressible bytes, so that a package is as large as its contents.
export function noise(n, seed) {
  const out = Buffer.alloc(n);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < n; i++) {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    out[i] = x & 255;
  }
  return out;
}

async function put(path, content) {
  await mkdir(dirname(path), { recursive: true });
  await writeFile(path, content);
}

// The client as a community publishes it: the test game as q4.exe, two
// language packs, loading screens and some data.
async function makeClient(dir) {
  await put(join(dir, 'system', 'q4.exe'), await readFile(join(winBin, 'vdh_test_game.exe')));
  await put(join(dir, 'system', 'vdh_client.ini'), '[Cliente]\r\nVersao=1\r\n');
  await put(join(dir, 'system', 'Core.int'), 'Idioma=Português');
  await put(join(dir, 'system', 'vdh_idioma', 'pt', 'Core.int'), 'Idioma=Português');
  await put(join(dir, 'system', 'vdh_idioma', 'en', 'Core.int'), 'Idioma=English');
  await put(join(dir, 'system', 'vdhtelas', 'Tela1.utx'), 'tela nova');
  await put(join(dir, 'SysTextures', 'VDHTelas.utx'), 'tela velha');
  await put(join(dir, 'Maps', 'Vordhelm.map'), noise(1200 * 1024, 11));
  await put(join(dir, 'Help', 'LeiaMe.txt'), 'Leia-me\r\n');
  await put(join(dir, 'Textures', 'Pedras.utx'), 'pedras');
}

export const news = [
  { date: '15/12/2026', title: 'Temporada de inverno', text: 'A neve chegou a Vordhelm.' },
  { title: 'Só título' },
];

export function publish(w, extra = []) {
  execFileSync(join(linuxBin, 'vordhelm-publish'), [
    '--client', w.clientSrc, '--out', w.tree, '--news', join(w.root, 'news.json'), '--no-progress',
    '--status-login', 'true', '--status-game', 'true', '--status-online', '42', ...extra,
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
}

// nginx on loopback through the project's script; `rate` limits each package
// download to that many bytes a second.
async function serve(w, rate) {
  const child = spawn('bash', [join(repo, 'scripts', 'serve-community.sh'), w.tree], {
    env: { ...process.env, VDH_NGINX_DIR: join(w.root, 'nginx'), VDH_NGINX_RATE: String(rate) },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const origin = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once('line', resolve);
    child.once('exit', code => reject(new Error(`serve-community.sh ended (${code})`)));
  });
  return { child, origin };
}

// A fresh world: the published community, the launcher folder with its
// launcher.ini, an empty data folder. `ini` adds lines to launcher.ini.
export async function world({ rate = 0, ini = '' } = {}) {
  const root = await mkdtemp(join(tmpdir(), 'vdh-wine-'));
  const w = {
    root,
    clientSrc: join(root, 'fonte'),
    tree: join(root, 'tree'),
    exeDir: join(root, 'launcher'),
    exe: join(root, 'launcher', 'Vordhelm-Launcher.exe'),
    folder: join(root, 'jogos', 'Q4 Vord Helm'),
    dataDir: join(root, 'appdata', 'Q4Vordhelm'),
    ran: join(root, 'ran.txt'),
    hosts: [],
  };
  await makeClient(w.clientSrc);
  await writeFile(join(root, 'news.json'), JSON.stringify(news));
  publish(w);
  w.nginx = await serve(w, rate);
  w.origin = w.nginx.origin;
  await mkdir(w.exeDir, { recursive: true });
  await mkdir(join(root, 'appdata'), { recursive: true });
  await copyFile(join(winBin, 'vordhelm-launcher-web.exe'), w.exe);
  w.iniText = `servidor = ${w.origin}\r\n${ini}`;
  await writeFile(join(w.exeDir, 'launcher.ini'), w.iniText);
  w.env = {
    LOCALAPPDATA: winPath(join(root, 'appdata')),
    VDH_GAME_OUT: winPath(w.ran),
    VDH_WEB_PAGE_GONE_MS: '4000',
  };
  w.start = () => {
    const host = startWine(w.exe, { env: w.env });
    w.hosts.push(host);
    return host;
  };
  w.accessLog = () => readFile(join(root, 'nginx', 'access.log'), 'utf8').catch(() => '');
  w.close = async () => {
    for (const h of w.hosts) await h.stop();
    await stopStrays(root);
    w.nginx.child.kill('SIGTERM');
    await new Promise(r => (w.nginx.child.exitCode !== null ? r() : w.nginx.child.once('exit', r)));
    await rm(root, { recursive: true, force: true });
  };
  return w;
}

// Starts a Windows program under wine; `address` is its first line of output.
export function startWine(exe, { env = {}, cwd } = {}) {
  const child = spawn(wine, [exe], {
    cwd: cwd ?? dirname(exe), env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '', stdout = '';
  child.stderr.on('data', d => { stderr += d; });
  // After the address, only a debugger reporting a crash writes here.
  child.stdout.on('data', d => { stdout += d; });
  const exited = new Promise(resolve => child.on('exit', (code, signal) => resolve({ code, signal })));
  const address = new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once('line', resolve);
    child.once('exit', code => reject(new Error(`${exe} ended (${code}) before printing: ${stderr}`)));
  });
  address.catch(() => {});
  const running = () => child.exitCode === null && child.signalCode === null;
  return {
    child, address, exited, running,
    stderr: () => stderr,
    stdout: () => stdout,
    // SIGINT reaches the program as Ctrl+C (SIGTERM would end wine at once).
    interrupt: () => { if (running()) child.kill('SIGINT'); },
    stop: async () => {
      if (!running()) return exited;
      child.kill('SIGINT');
      const done = await Promise.race([exited, sleep(10000).then(() => null)]);
      if (done) return done;
      child.kill('SIGKILL');
      return exited;
    },
  };
}

// Programs the launcher started from this world's folders (a new build after
// a self-update) run under wine outside the test's children: Ctrl+C each by id.
export async function stopStrays(root) {
  const prefix = winPath(root).toLowerCase();
  const ps = execFileSync('ps', ['-eo', 'pid=,args=']).toString();
  const pids = [];
  for (const line of ps.split('\n')) {
    const m = /^\s*(\d+)\s+(.*)$/.exec(line);
    if (m && m[2].toLowerCase().startsWith(prefix)) pids.push(Number(m[1]));
  }
  const alive = pid => { try { process.kill(pid, 0); return true; } catch { return false; } };
  for (const pid of pids) process.kill(pid, 'SIGINT');
  // Each saves its data on the way out; the folders go only afterwards.
  await until(() => !pids.some(alive), 10000);
}

// Resolves with the exit, or with 'running' when it has not ended within ms.
export function exitWithin(host, ms) {
  return Promise.race([host.exited, sleep(ms).then(() => 'running')]);
}

// Names in a folder compared the way Windows compares them: without case.
export async function namesIn(dir) {
  return (await readdir(dir).catch(() => [])).map(n => n.toLowerCase()).sort();
}

// What a launcher that stopped answering its page was doing: where each of its
// threads waits, whether it runs (a crash ends it, with wine's backtrace in its
// error output), whether it answers a plain request, and its connections.
export async function describeStuck(host, exe) {
  // Thread stacks first, the short facts last: a log cut to its end keeps them.
  const lines = [];
  let trace = '';
  try {
    trace = execFileSync('winedbg', ['--command', 'bt all'], { timeout: 60000, stdio: ['ignore', 'pipe', 'ignore'] }).toString();
  } catch (e) {
    trace = e.stdout?.toString() ?? String(e);
  }
  const image = exe.split('/').pop().replace(/\.exe$/i, '').toLowerCase();
  const symbols = symbolsOf(exe);
  for (const block of trace.split(/\n(?=Backtracing for thread)/)) {
    if (!block.toLowerCase().includes(image)) continue;
    lines.push(block.split('\n')[0]);
    for (const m of block.matchAll(/ in ([^ ]+) \(\+0x([0-9a-f]+)\)/g)) {
      if (m[1].toLowerCase() !== image) lines.push(`  ${m[1]}`);
      else lines.push(`  ${symbols(0x140000000 + parseInt(m[2], 16))}`);
    }
  }
  lines.push(`running: ${host.running()}`, `output: ${host.stdout()}`, `error output: ${host.stderr()}`);
  const address = await host.address.catch(e => null);
  if (address) {
    const answer = await fetch(address, { signal: AbortSignal.timeout(5000) })
      .then(r => `HTTP ${r.status}`, e => String(e));
    lines.push(`plain request: ${answer}`);
    lines.push(socketsOf(new URL(address).port));
  }
  return lines.join('\n');
}

// The TCP connections of the launcher's page address and of wine's server
// (which holds every socket of a Windows program), and every listening socket,
// with the bytes each side has not read yet (Recv-Q; for a listener, the
// connections not accepted yet) or not had acknowledged yet (Send-Q): where a
// request or a reply that nobody acts on is waiting.
function socketsOf(port) {
  try {
    const [head, ...rows] = execFileSync('ss', ['-tanp'], { timeout: 10000 }).toString().split('\n');
    const ours = rows.filter(r => r.includes(`:${port} `) || r.startsWith('LISTEN') || r.includes('wineserver'));
    return [`connections:`, head, ...ours].join('\n');
  } catch (e) {
    return `connections: ${e}`;
  }
}

// The nearest symbol at or below an address of the program's image.
function symbolsOf(exe) {
  let table = [];
  try {
    table = execFileSync('x86_64-w64-mingw32-nm', ['-C', '--defined-only', '-n', exe], { maxBuffer: 1 << 28 })
      .toString().split('\n').map(l => /^([0-9a-f]+) [tT] (.*)$/.exec(l)).filter(Boolean)
      .map(m => [parseInt(m[1], 16), m[2]]);
  } catch {}
  return address => {
    let lo = 0, hi = table.length - 1, best = null;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if (table[mid][0] <= address) { best = table[mid]; lo = mid + 1; } else hi = mid - 1;
    }
    return best ? `${best[1]}+0x${(address - best[0]).toString(16)}` : address.toString(16);
  };
}
