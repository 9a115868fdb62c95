// Installing the client through the whole launcher (its web build) in Debian's
// Chromium: choose a folder, install, pause, continue after a restart and after
// the process was killed mid-download, and the update run that follows.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { mkdtemp, mkdir, writeFile, readFile, copyFile, chmod, rm, access, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { launchBrowser } from './harness.mjs';
import { buildDir, startHost } from './web_host.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const sha = b => createHash('sha256').update(b).digest('hex');
const exists = p => access(p).then(() => true, () => false);
const sizeOf = p => stat(p).then(s => s.size, () => -1);
const sleep = ms => new Promise(r => setTimeout(r, ms));

async function until(cond, ms = 15000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await cond()) return true;
    await sleep(25);
  }
  return cond();
}

// Incompressible bytes, so the package is as large as its contents.
function noise(n, seed) {
  const out = Buffer.alloc(n);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < n; i++) {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    out[i] = x & 255;
  }
  return out;
}

async function makePackage(root) {
  const src = join(root, 'fonte');
  const exe = noise(700 * 1024, 7);
  await mkdir(join(src, 'Cliente', 'system'), { recursive: true });
  await writeFile(join(src, 'Cliente', 'system', 'q4.exe'), exe);
  await writeFile(join(src, 'Cliente', 'system', 'vdh_client.ini'), '[vdh]\n');
  await writeFile(join(src, 'Cliente', 'Leia-me.txt'), 'Bem-vindo a Vordhelm\n');
  execFileSync('zip', ['-qr0', join(root, 'pacote.zip'), 'Cliente'], { cwd: src });
  return { zip: await readFile(join(root, 'pacote.zip')), exe };
}

// The community server. The package honours Range; while `hold` is set, each
// answer sends `hold` bytes and then keeps the connection open without a word.
async function community(pkg) {
  const state = { hold: 0, ranges: [], open: new Set() };
  const manifest = {
    files: [{ path: 'system/q4.exe', size: pkg.exe.length, sha256: sha(pkg.exe) }],
    news: [],
    client: { path: 'cliente/pacote.zip', size: pkg.zip.length, sha256: sha(pkg.zip).toUpperCase(), unpacked: 0 },
  };
  const srv = createServer((req, res) => {
    const json = (v, extra = {}) => res.writeHead(200, { 'Content-Type': 'application/json', ...extra }).end(JSON.stringify(v));
    if (req.url === '/api/launcher') return json(manifest);
    if (req.url === '/api/status') return json({ login: true, game: true, online: 3 });
    if (req.url === '/api/config') return json({}, { 'Access-Control-Allow-Origin': '*' });
    if (req.url !== '/download/cliente/pacote.zip') return res.writeHead(404).end();
    const range = req.headers.range ?? '';
    state.ranges.push(range);
    const from = range ? Number(/bytes=(\d+)-/.exec(range)[1]) : 0;
    const body = pkg.zip.subarray(from);
    const headers = { 'Content-Length': body.length };
    if (range) headers['Content-Range'] = `bytes ${from}-${pkg.zip.length - 1}/${pkg.zip.length}`;
    res.writeHead(range ? 206 : 200, headers);
    if (!state.hold) return res.end(body);
    res.write(body.subarray(0, state.hold));
    state.open.add(res);
    res.on('close', () => state.open.delete(res));
  });
  await new Promise(r => srv.listen(0, '127.0.0.1', r));
  return {
    state,
    origin: `http://127.0.0.1:${srv.address().port}`,
    close: () => { for (const r of state.open) r.destroy(); srv.close(); },
  };
}

async function world() {
  const root = await mkdtemp(join(tmpdir(), 'vdh-e2e-install-'));
  const pkg = await makePackage(root);
  const server = await community(pkg);
  const exeDir = join(root, 'launcher');
  await mkdir(exeDir, { recursive: true });
  await mkdir(join(root, 'mesa'), { recursive: true });
  const exe = join(exeDir, 'vordhelm-launcher-web');
  await copyFile(join(buildDir, 'bin', 'vordhelm-launcher-web'), exe);
  await chmod(exe, 0o755);
  await writeFile(join(exeDir, 'launcher.ini'), `servidor = ${server.origin}\n`);
  const env = {
    LOCALAPPDATA: join(root, 'appdata'), XDG_DESKTOP_DIR: join(root, 'mesa'), HOME: join(root, 'casa'),
  };
  return {
    root, pkg, server, exe, env,
    folder: join(root, 'jogos', 'Q4 Vord Helm'),
    start: () => startHost(exe, { env }),
  };
}

async function open(host) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 660 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(e));
  await page.route(/fonts\.(googleapis|gstatic)\.com/, r => r.abort());
  await page.goto(await host.address);
  await page.locator('#install').waitFor({ state: 'visible' });
  return { page, context, errors };
}

const stage = page => page.locator('#stage').textContent();
const waitStage = (page, text, timeout = 20000) =>
  page.waitForFunction(t => document.getElementById('stage').textContent.includes(t), text, { timeout });

async function clickInstall(page, folder) {
  await page.locator('#i-dir').fill(folder);
  await page.locator('#i-go').click();
}

test('install, pause, restart, kill, continue, then the update run', async () => {
  const w = await world();
  const part = join(w.folder, 'pacote.zip.part');
  let host = w.start();
  let ui;
  try {
    // First attempt: paused by the player after 200000 bytes.
    w.server.state.hold = 200000;
    ui = await open(host);
    await clickInstall(ui.page, w.folder);
    assert.ok(await until(async () => (await sizeOf(part)) === 200000), 'the first bytes arrive');
    await ui.page.locator('#b-cancel').click();
    await waitStage(ui.page, 'Download pausado. O que já foi baixado fica guardado: clique em Instalar client para continuar de onde parou.');
    assert.equal(await ui.page.locator('#b-cancel').isHidden(), true);
    await ui.context.close();
    await host.stop();

    // The launcher starts again and continues from the bytes held; then it is killed.
    host = w.start();
    ui = await open(host);
    assert.equal(await ui.page.locator('#i-dir').inputValue(), w.folder, 'the chosen folder is remembered');
    await clickInstall(ui.page, w.folder);
    assert.ok(await until(async () => (await sizeOf(part)) === 400000), 'the download continues');
    host.child.kill('SIGKILL');
    await host.exited;
    await ui.context.close();
    assert.equal(await sizeOf(part), 400000);

    // A new install continues again and completes.
    w.server.state.hold = 0;
    host = w.start();
    ui = await open(host);
    await ui.page.evaluate(() => {
      const shown = window.onInstalled;
      window.onInstalled = (msg, info) => { window.__installed = msg; shown(msg, info); };
    });
    await clickInstall(ui.page, w.folder);
    await ui.page.waitForFunction(() => window.__installed !== undefined, null, { timeout: 30000 });
    assert.equal(await ui.page.evaluate(() => window.__installed),
      `Client instalado em ${w.folder}. Criamos o atalho "Q4 Vord Helm" na Área de Trabalho.`);
    await waitStage(ui.page, 'Seu client está atualizado.');
    await ui.page.waitForFunction(() => !document.getElementById('b-play').disabled);

    assert.deepEqual(w.server.state.ranges, ['', 'bytes=200000-', 'bytes=400000-']);
    assert.deepEqual(await readFile(join(w.folder, 'system', 'q4.exe')), w.pkg.exe);
    assert.equal(await exists(join(w.folder, 'Leia-me.txt')), true);
    assert.equal(await exists(join(w.folder, 'Vordhelm-Launcher')), true);
    assert.match(await readFile(join(w.folder, 'launcher.ini'), 'utf8'), /servidor/);
    assert.equal(await exists(join(w.folder, 'pacote.zip')), false);
    assert.equal(await exists(part), false);
    assert.equal(await exists(part + '.json'), false);
    const entry = await readFile(join(w.root, 'mesa', 'Q4 Vord Helm.desktop'), 'utf8');
    assert.match(entry, /^Exec="[^\n]*\/Vordhelm-Launcher"$/m);
    assert.deepEqual(ui.errors, []);
  } finally {
    await ui?.context.close().catch(() => {});
    await host.stop();
    w.server.close();
    await rm(w.root, { recursive: true, force: true });
  }
});
