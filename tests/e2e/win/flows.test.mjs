// The player's flows in the Windows build (its web build under wine), driven in
// Debian's Chromium: the install offer, an install paused, continued, killed and
// resumed; an update of a changed and a deleted file; "Verificar arquivos";
// Play with a language pack and a loading screen; the launcher replacing itself.
// One community and one launcher folder carry the flows in order, as one player
// would go through them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { readFile, writeFile, rm, copyFile, appendFile, readdir } from 'node:fs/promises';
import { join } from 'node:path';
import { launchBrowser } from '../harness.mjs';
import {
  world, publish, winPath, until, sizeOf, exists, namesIn, exitWithin, describeStuck, noise,
} from './wine_world.mjs';

let browser, w;
before(async () => {
  browser = await launchBrowser();
  // About 3.5 s for the whole package, so that a download can be paused midway.
  w = await world({ rate: 400 * 1024 });
});
after(async () => {
  try {
    await w?.close();
  } finally {
    await browser?.close();
  }
});

const sha = b => createHash('sha256').update(b).digest('hex');

async function open(host) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 660 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(e));
  await page.route(/fonts\.(googleapis|gstatic)\.com/, r => r.abort());
  // A start whose page does not load fails with what the page, the launcher's
  // threads and its connections were doing.
  try {
    await page.goto(await host.address, { timeout: 60000 });
  } catch (e) {
    throw new Error(`the page never loaded: ${e.message}\n${await whyStuck(host, page)}`, { cause: e });
  }
  return { page, context, errors };
}

// The launcher's state (describeStuck) and how far its page got.
async function whyStuck(host, page) {
  return `${await describeStuck(host, w.exe)}\nthe page: ${await pageState(page)}`;
}

// How far the page got: its ready state and each resource it fetched.
async function pageState(page) {
  const state = page.evaluate(() => JSON.stringify({
    ready: document.readyState,
    resources: performance.getEntriesByType('resource').map(r => `${r.name} ${Math.round(r.duration)} ms`),
  }));
  const timeout = new Promise(resolve => setTimeout(() => resolve('no answer in 5 s'), 5000));
  return Promise.race([state.catch(e => String(e)), timeout]);
}

const stage = page => page.locator('#stage').textContent();
async function waitStage(page, text, timeout = 30000) {
  try {
    await page.waitForFunction(t => document.getElementById('stage').textContent.includes(t), text, { timeout });
  } catch (e) {
    throw new Error(`"${text}" never showed; the stage says "${await stage(page)}"`, { cause: e });
  }
}

// The package downloads beside the client, under a name ending in ".part".
async function partFile() {
  const names = await readdir(w.folder).catch(() => []);
  const part = names.find(n => n.toLowerCase().endsWith('.part'));
  return part ? join(w.folder, part) : null;
}
const partSize = async () => { const p = await partFile(); return p ? sizeOf(p) : -1; };

// The Range of each package request nginx logged (in the order they ended),
// "" for a whole download.
async function packageRanges() {
  const log = await w.accessLog();
  return [...log.matchAll(/"GET \/download\/[^ ]+ [^"]*" \d+ .* range="([^"]*)"$/gm)]
    .map(m => (m[1] === '-' ? '' : m[1]));
}

async function clickInstall(page) {
  await page.locator('#i-dir').fill(winPath(w.folder));
  await page.locator('#i-go').click();
}

// Runs `flow` against a fresh start of the launcher, then ends it with Ctrl+C
// (unless it ended): whatever it was doing, it ends cleanly and at once.
async function session(flow) {
  const host = w.start();
  const ui = await open(host);
  let stopped;
  try {
    await flow(ui, host);
    assert.deepEqual(ui.errors, []);
  } finally {
    await ui.context.close().catch(() => {});
    const asked = Date.now();
    stopped = await host.stop();
    stopped.took = Date.now() - asked;
  }
  const { took, ...exit } = stopped;
  assert.deepEqual(exit, { code: 0, signal: null }, host.stderr());
  assert.ok(took < 3000, `ended ${took} ms after Ctrl+C`);
  return host;
}

test('a launcher.ini saved in Windows-1252 starts the launcher, which offers the install', async () => {
  const ini = Buffer.concat([
    Buffer.from(`servidor = ${w.origin}\r\npasta_client = ${winPath(join(w.root, 'A'))}`),
    Buffer.from([0xe7, 0xe3]), Buffer.from('o\r\n'),
  ]);
  await writeFile(join(w.exeDir, 'launcher.ini'), ini);
  try {
    await session(async ({ page }) => {
      await waitStage(page, 'Instale o client para jogar.');
    });
  } finally {
    await writeFile(join(w.exeDir, 'launcher.ini'), w.iniText);
  }
});

test('first start: status, news and the install offer', async () => {
  await session(async ({ page }) => {
    await waitStage(page, 'Instale o client para jogar.');
    assert.equal(await page.locator('#install').isVisible(), true);
    assert.equal(await page.locator('#b-play').isDisabled(), true);
    await page.waitForFunction(() => document.getElementById('t-online').textContent === '42');
    const news = await page.locator('#news').textContent();
    assert.match(news, /Temporada de inverno/);
    assert.match(news, /Só título/);
  });
  // The data folder follows LOCALAPPDATA, not wine's own profile folder.
  assert.ok(await exists(join(w.dataDir, 'arquivos.json')), 'the data folder is where LOCALAPPDATA says');
});

test('install: progress, pause, continue, killed mid-download, resumed from the bytes held', async () => {
  let paused = 0, killedAt = 0;
  await session(async ({ page }) => {
    await page.locator('#install').waitFor({ state: 'visible' });
    await clickInstall(page);
    assert.ok(await until(async () => (await partSize()) > 200000), 'the first bytes arrive');
    await page.waitForFunction(() => /\d/.test(document.getElementById('stage').textContent));
    await page.locator('#b-cancel').click();
    await waitStage(page, 'Download pausado.');
    paused = await partSize();
    // Continued, then ended with Ctrl+C in the middle of the download.
    await clickInstall(page);
    assert.ok(await until(async () => (await partSize()) > paused + 200000), 'the download continues');
  });
  // This start is killed without a word.
  const host = w.start();
  const ui = await open(host);
  await ui.page.locator('#install').waitFor({ state: 'visible' });
  assert.equal(await ui.page.locator('#i-dir').inputValue(), winPath(w.folder), 'the chosen folder is remembered');
  const before = await partSize();
  await clickInstall(ui.page);
  assert.ok(await until(async () => (await partSize()) > before + 100000), 'the download continues again');
  host.child.kill('SIGKILL');
  await host.exited;
  await ui.context.close();
  killedAt = await partSize();
  assert.ok(killedAt > 0, 'the bytes held survive the kill');

  await session(async ({ page }) => {
    await page.evaluate(() => {
      const shown = window.onInstalled;
      window.onInstalled = (msg, info) => { window.__installed = msg; shown(msg, info); };
    });
    await page.locator('#install').waitFor({ state: 'visible' });
    await clickInstall(page);
    await page.waitForFunction(() => window.__installed !== undefined, null, { timeout: 60000 });
    const msg = await page.evaluate(() => window.__installed);
    assert.ok(msg.startsWith(`Client instalado em ${winPath(w.folder)}.`), msg);
    await waitStage(page, 'Seu client está atualizado.');
    await page.waitForFunction(() => !document.getElementById('b-play').disabled);
  });

  const ranges = await packageRanges();
  assert.equal(ranges.filter(r => r === '').length, 1, `one request for the whole package: ${ranges}`);
  assert.ok(ranges.includes(`bytes=${paused}-`), `continues from the ${paused} bytes held: ${ranges}`);
  assert.ok(ranges.includes(`bytes=${killedAt}-`), `resumes from the ${killedAt} bytes held: ${ranges}`);

  // The client, the launcher's copy and launcher.ini, as Windows names them.
  const names = await namesIn(w.folder);
  for (const n of ['system', 'maps', 'vordhelm-launcher.exe', 'launcher.ini']) assert.ok(names.includes(n), n);
  assert.ok(!names.includes('.instalando'), 'nothing staged is left behind');
  assert.equal(await partFile(), null);
  assert.deepEqual(await readFile(join(w.folder, 'Maps', 'Vordhelm.map')),
    await readFile(join(w.clientSrc, 'Maps', 'Vordhelm.map')));
  assert.deepEqual(await readFile(join(w.folder, 'Vordhelm-Launcher.exe')), await readFile(w.exe));
  assert.equal(await readFile(join(w.folder, 'launcher.ini'), 'utf8'), w.iniText, 'launcher.ini is copied byte for byte');
});

test('update: one changed and one deleted file', async () => {
  const changed = Buffer.from('Leia-me, versão 2\r\n');
  await writeFile(join(w.clientSrc, 'Help', 'LeiaMe.txt'), changed);
  publish(w);
  await rm(join(w.folder, 'Textures', 'Pedras.utx'));
  await session(async ({ page }) => {
    await waitStage(page, 'Atualização concluída: 2 arquivo(s) atualizados.');
    await page.waitForFunction(() => !document.getElementById('b-play').disabled);
  });
  assert.deepEqual(await readFile(join(w.folder, 'Help', 'LeiaMe.txt')), changed);
  assert.equal(await readFile(join(w.folder, 'Textures', 'Pedras.utx'), 'utf8'), 'pedras');
});

test('update: a large changed file travels as its changed chunks only', async () => {
  const map = join(w.clientSrc, 'Maps', 'Vordhelm.map');
  const old = await readFile(map);
  const changed = Buffer.concat([old.subarray(0, 600 * 1024), noise(4096, 77),
    old.subarray(600 * 1024 + 4096), noise(64 * 1024, 78)]);
  await writeFile(map, changed);
  publish(w);
  const logBefore = (await w.accessLog()).length;
  await session(async ({ page }) => {
    await waitStage(page, 'Atualização concluída: 1 arquivo(s) atualizados.');
    assert.match(await page.locator('#saved').textContent(), /^Economia de .+: só as partes alteradas são baixadas\.$/);
  });
  assert.deepEqual(await readFile(join(w.folder, 'Maps', 'Vordhelm.map')), changed);
  const log = (await w.accessLog()).slice(logBefore);
  assert.match(log, /"GET \/indices\/[0-9a-f]{64} [^"]*" 200 /);
  const asked = [...log.matchAll(/"GET \/atualizacoes\/Maps\/Vordhelm\.map [^"]*" (\d+) (\d+) .* range="([^"]*)"$/gm)];
  assert.ok(asked.length >= 1, log);
  for (const [, status, , range] of asked) assert.deepEqual([status, range.startsWith('bytes=')], ['206', true], log);
  const sent = asked.reduce((sum, m) => sum + Number(m[2]), 0);
  console.log(`# patch of a ${changed.length}-byte file: ${sent} bytes in ${asked.length} range(s)`);
  assert.ok(sent < changed.length / 2, `${sent} bytes sent`);
});

test('"Verificar arquivos" finds a file changed behind the cache', async () => {
  // Same size and the very same time: only reading the file shows the change.
  const file = join(w.folder, 'system', 'vdhtelas', 'Tela1.utx');
  const ref = join(w.root, 'tela-ref');
  execFileSync('cp', ['-p', file, ref]);
  await writeFile(file, 'tela NOVA');
  execFileSync('touch', ['-r', ref, file]);
  await session(async ({ page }) => {
    await waitStage(page, 'Seu client está atualizado.');
    await page.waitForFunction(() => !document.getElementById('b-check').disabled);
    await page.locator('#b-check').click();
    await waitStage(page, 'Atualização concluída: 1 arquivo(s) atualizados.');
  });
  assert.equal(await readFile(file, 'utf8'), 'tela nova');
});

test('Play starts the game with the chosen language pack and a loading screen, then the launcher ends', async () => {
  let clicked = 0;
  const host = w.start();
  const ui = await open(host);
  try {
    await waitStage(ui.page, 'Seu client está atualizado.');
    await ui.page.locator('#f-en').click();
    await ui.page.waitForFunction(() => document.getElementById('f-en').getAttribute('aria-pressed') === 'true');
    clicked = Date.now();
    await ui.page.locator('#b-play').click();
    const exit = await exitWithin(host, 10000);
    const took = Date.now() - clicked;
    assert.deepEqual(exit, { code: 0, signal: null });
    console.log(`# Play → process gone after ${took} ms`);
    assert.ok(took >= 1400 && took < 1500 + 1500, `ended ${took} ms after Play`);
    assert.deepEqual(ui.errors, []);
  } finally {
    await ui.context.close().catch(() => {});
    await host.stop();
  }
  assert.ok(await until(() => exists(w.ran), 10000), 'the game ran');
  const ran = await readFile(w.ran, 'utf8');
  const cwd = /^cwd=(.*)$/m.exec(ran)[1];
  assert.equal(cwd.toLowerCase(), winPath(join(w.folder, 'system')).toLowerCase());
  assert.match(ran, /^idioma=Idioma=English$/m);
  assert.match(ran, /^tela=tela nova$/m);
  assert.match(await readFile(join(w.dataDir, 'launcher.json'), 'utf8'), /"en"/);
});

// The community's server out of reach (a port nothing listens on): the client the runs before
// verified still plays, the news kept from them show, and launcher.log, where wine put it,
// holds every start, the install, the updates and this failure, without the bridge's secret.
test('without the server Jogar starts the verified client, and launcher.log tells the story', async () => {
  await writeFile(join(w.exeDir, 'launcher.ini'), 'servidor = http://127.0.0.1:1\r\n');
  const host = w.start();
  let ui;
  try {
    ui = await open(host);
    await waitStage(ui.page, 'Não foi possível falar com o servidor de atualizações.');
    await ui.page.waitForFunction(() => !document.getElementById('b-play').disabled);
    assert.equal(await ui.page.locator('#offline').textContent(),
      'Você ainda pode jogar: o botão Jogar abre a versão já instalada, verificada na última atualização.');
    assert.match(await ui.page.locator('#news').textContent(), /Temporada de inverno/);
    await rm(w.ran, { force: true });
    await ui.page.locator('#b-play').click();
    assert.deepEqual(await exitWithin(host, 10000), { code: 0, signal: null });
    assert.deepEqual(ui.errors, []);
  } finally {
    await writeFile(join(w.exeDir, 'launcher.ini'), w.iniText);
    await ui?.context.close().catch(() => {});
    await host.stop();
  }
  assert.ok(await until(() => exists(w.ran), 10000), 'the game ran');
  await rm(w.ran, { force: true });

  const log = await readFile(join(w.dataDir, 'launcher.log'), 'utf8');
  for (const line of log.trimEnd().split(/\r?\n/)) assert.match(line, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \S/, line);
  assert.match(log, /início: launcher \S+, Windows \d+\.\d+\.\d+, servidor http:\/\/127\.0\.0\.1:\d+, versão sem assinatura/);
  const inOrder = [
    'instalação: baixando', 'instalação concluída: ', 'arquivo substituído: Help\\LeiaMe.txt',
    'concluído: Atualização concluída: 2 arquivo(s) atualizados.',
    'início: launcher ', 'servidor http://127.0.0.1:1, ',
    'requisição falhou: http://127.0.0.1:1/api/launcher: ',
    'falhou: Não foi possível falar com o servidor de atualizações.',
    `sem servidor: Jogar abre a versão verificada antes em ${winPath(w.folder)}`.toLowerCase(),
    'jogar: ',
  ];
  const lower = log.toLowerCase();
  let at = 0;
  for (const want of inOrder) {
    const found = lower.indexOf(want.toLowerCase(), at);
    assert.ok(found >= 0, `missing after ${at}: ${want}\n${log}`);
    at = found + want.length;
  }
  for (const h of w.hosts) {
    const address = await h.address.catch(() => null);
    if (!address) continue;
    const secret = new URL(address).searchParams.get('t');
    assert.equal(log.includes(secret), false, 'the bridge secret is not in the log');
  }
});

test('self-update: the new build replaces the running one, starts, and removes ".old"', async () => {
  const fresh = join(w.root, 'Vordhelm-Launcher.exe');
  await copyFile(w.exe, fresh);
  // Bytes after the image: the same program, another build as far as hashes go.
  await appendFile(fresh, 'build 2');
  publish(w, ['--launcher', fresh, '--launcher-name', 'Vordhelm-Launcher.exe']);
  const host = w.start();
  const ui = await open(host);
  try {
    const exit = await exitWithin(host, 30000);
    if (exit === 'running') {
      assert.fail(`the old build never closed:\n${await whyStuck(host, ui.page)}\n` +
        `it shows: "${await stage(ui.page).catch(e => e.message)}"`);
    }
    assert.deepEqual(exit, { code: 0, signal: null }, 'the old build closes');
  } finally {
    await ui.context.close().catch(() => {});
    await host.stop();
  }
  assert.equal(sha(await readFile(w.exe)), sha(await readFile(fresh)), 'the new build is in place');
  assert.equal(await exists(w.exe + '.new'), false);
  // The new build started: its start-up removes the old one.
  assert.ok(await until(async () => !(await exists(w.exe + '.old')), 20000), '".old" is removed by the new build');
  // The new build holds the old one's output: let go of it, and end the new build.
  host.child.stdout.destroy();
  host.child.stderr.destroy();
});
