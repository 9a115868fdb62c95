// The whole launcher (its web build) in Debian's Chromium against a small
// community server on loopback: start-up, news, the install panel, Play with
// language packs and loading screens, and the launcher closing after Play.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { mkdtemp, mkdir, writeFile, readFile, copyFile, chmod, rm, access } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { launchBrowser } from './harness.mjs';
import { buildDir, startHost, exitWithin } from './web_host.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const sha = b => createHash('sha256').update(b).digest('hex');
const exists = p => access(p).then(() => true, () => false);

async function put(path, content, mode) {
  await mkdir(dirname(path), { recursive: true });
  await writeFile(path, content);
  if (mode) await chmod(path, mode);
}

// The community: a manifest of the given files, news, status and config.
async function community(files, news) {
  const manifest = {
    files: Object.entries(files).map(([path, body]) => ({ path, size: body.length, sha256: sha(body) })),
    news,
  };
  const srv = createServer((req, res) => {
    const json = (v, extra = {}) => res.writeHead(200, { 'Content-Type': 'application/json', ...extra }).end(JSON.stringify(v));
    if (req.url === '/api/launcher') return json(manifest);
    if (req.url === '/api/status') return json({ login: true, game: true, online: 7 });
    if (req.url === '/api/config') return json({ discord: '' }, { 'Access-Control-Allow-Origin': '*' });
    const file = decodeURIComponent(req.url.replace(/^\/atualizacoes\//, ''));
    if (req.url.startsWith('/atualizacoes/') && files[file] !== undefined) return res.writeHead(200).end(files[file]);
    res.writeHead(404).end();
  });
  await new Promise(r => srv.listen(0, '127.0.0.1', r));
  return { origin: `http://127.0.0.1:${srv.address().port}`, close: () => srv.close() };
}

// A launcher folder, a data folder and (optionally) a client whose q4.exe notes
// where it ran and what its language and screen files held at that moment.
async function world({ client = true, packs = false, served = {} } = {}) {
  const root = await mkdtemp(join(tmpdir(), 'vdh-e2e-'));
  const exeDir = join(root, 'launcher');
  const clientDir = join(root, 'client');
  const server = await community(served, [
    { date: '01/12', title: 'Nova "temporada"', text: 'Linha 1\nLinha <b>2</b>' },
    { title: 'Só título' },
  ]);
  await mkdir(exeDir, { recursive: true });
  await copyFile(join(buildDir, 'bin', 'vordhelm-launcher-web'), join(exeDir, 'vordhelm-launcher-web'));
  await chmod(join(exeDir, 'vordhelm-launcher-web'), 0o755);
  let ini = `servidor = ${server.origin}\n`;
  if (client) {
    ini += `pasta_client = ${clientDir}\n`;
    await put(join(clientDir, 'system', 'q4.exe'),
      `#!/bin/sh\n{ pwd; cat Core.int 2>/dev/null; echo; cat ../SysTextures/VDHTelas.utx 2>/dev/null; } > '${join(root, 'ran')}'\n`, 0o755);
    await put(join(clientDir, 'system', 'vdh_client.ini'), '');
    await put(join(clientDir, 'system', 'vdhtelas', 'tela.utx'), 'tela nova');
    await put(join(clientDir, 'SysTextures', 'VDHTelas.utx'), 'tela velha');
    for (const [path, body] of Object.entries(served)) await put(join(clientDir, path), body);
  }
  if (packs) {
    await put(join(clientDir, 'system', 'vdh_idioma', 'pt', 'Core.int'), 'texto pt');
    await put(join(clientDir, 'system', 'vdh_idioma', 'en', 'Core.int'), 'text en');
  }
  await writeFile(join(exeDir, 'launcher.ini'), ini);
  const host = startHost(join(exeDir, 'vordhelm-launcher-web'), {
    env: { LOCALAPPDATA: join(root, 'appdata'), VDH_WEB_PAGE_GONE_MS: '3000' },
  });
  return { root, exeDir, clientDir, server, host, dataDir: join(root, 'appdata', 'Q4Vordhelm') };
}

async function open(w) {
  const url = await w.host.address;
  const context = await browser.newContext({ viewport: { width: 1100, height: 660 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(e));
  await page.route(/fonts\.(googleapis|gstatic)\.com/, r => r.abort());
  await page.goto(url);
  return { page, context, errors };
}

async function finish(w, context) {
  await context?.close();
  await w.host.stop();
  w.server.close();
  await rm(w.root, { recursive: true, force: true });
}

const stage = page => page.locator('#stage').textContent();
const waitStage = (page, text) => page.waitForFunction(t => document.getElementById('stage').textContent.includes(t), text);

test('a current client is ready to play, with its news', async () => {
  const w = await world({ served: { 'system/Core.u': 'core' } });
  const { page, context, errors } = await open(w);
  try {
    await waitStage(page, 'Seu client está atualizado.');
    await page.waitForFunction(() => !document.getElementById('b-play').disabled);
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'b-play');
    const news = await page.locator('#news').textContent();
    assert.match(news, /Nova "temporada"/);
    assert.match(news, /Linha <b>2<\/b>/);
    assert.match(news, /Só título/);
    await page.waitForFunction(() => document.getElementById('t-online').textContent === '7');
    // This build has no release keys, and says so.
    assert.equal(await page.locator('#unsigned').isVisible(), true);
    assert.deepEqual(errors, []);
  } finally {
    await finish(w, context);
  }
});

test('without a client the install panel shows', async () => {
  const w = await world({ client: false });
  const { page, context } = await open(w);
  try {
    await waitStage(page, 'Instale o client para jogar.');
    assert.equal(await page.locator('#install').isVisible(), true);
    assert.equal(await page.locator('#b-play').isDisabled(), true);
  } finally {
    await finish(w, context);
  }
});

test('Play starts the game in its folder and the launcher closes about 1.5 s later', async () => {
  const w = await world({ packs: true });
  const { page, context } = await open(w);
  try {
    await waitStage(page, 'Seu client está atualizado.');
    await page.locator('#f-en').click();
    await page.waitForFunction(() => document.getElementById('f-en').getAttribute('aria-pressed') === 'true');
    const clicked = Date.now();
    await page.locator('#b-play').click();
    const code = await exitWithin(w.host, 8000);
    const took = Date.now() - clicked;
    assert.deepEqual(code, { code: 0, signal: null });
    assert.ok(took >= 1400, `closed after ${took} ms`);
    // Nothing holds the process once the loop has ended (no kept-alive connection).
    assert.ok(took < 1500 + 500 + 500, `closed after ${took} ms`);
    const ran = await readFile(join(w.root, 'ran'), 'utf8');
    assert.equal(ran, `${join(w.clientDir, 'system')}\ntext en\ntela nova`);
    assert.ok(await exists(join(w.dataDir, 'arquivos.json')));
    assert.match(await readFile(join(w.dataDir, 'launcher.json'), 'utf8'), /"en"/);
    assert.equal(await readFile(join(w.clientDir, 'system', 'Core.int'), 'utf8'), 'text en');
  } finally {
    await finish(w, context);
  }
});

test('a language target that cannot be replaced stops Play with its message', async () => {
  const w = await world({ packs: true });
  // A folder where the file belongs: the copy cannot put the file in its place,
  // as when the running game holds the file on Windows.
  await put(join(w.clientDir, 'system', 'Core.int', 'preso'), '');
  const { page, context } = await open(w);
  try {
    await waitStage(page, 'Seu client está atualizado.');
    await page.locator('#b-play').click();
    await waitStage(page, 'Não foi possível trocar o idioma');
    assert.equal(await stage(page),
      'Não foi possível trocar o idioma (system\\Core.int). Feche o jogo, se estiver aberto, e clique em Jogar de novo.');
    assert.equal(await page.locator('#stage').getAttribute('class'), 'stage err');
    assert.equal(await exitWithin(w.host, 2500), 'running');
    assert.equal(await exists(join(w.root, 'ran')), false);
  } finally {
    await finish(w, context);
  }
});

// The next start finds the server gone: the client verified last time still plays, the news
// kept from then show, and launcher.log tells the whole story without the bridge's secret.
test('without the server the verified client plays, and launcher.log says what happened', async () => {
  const w = await world({ served: { 'system/Core.u': 'core' } });
  let { page, context } = await open(w);
  const firstAddress = await w.host.address;
  try {
    await waitStage(page, 'Seu client está atualizado.');
    await context.close();
    await w.host.stop();
    w.server.close();
    await writeFile(join(w.exeDir, 'launcher.ini'),
      (await readFile(join(w.exeDir, 'launcher.ini'), 'utf8')) + 'limite_kbps = muito\n');
    w.host = startHost(join(w.exeDir, 'vordhelm-launcher-web'), {
      env: { LOCALAPPDATA: join(w.root, 'appdata'), VDH_WEB_PAGE_GONE_MS: '3000' },
    });
    ({ page, context } = await open(w));
    await waitStage(page, 'Não foi possível falar com o servidor de atualizações.');
    await page.waitForFunction(() => !document.getElementById('b-play').disabled);
    assert.equal(await page.locator('#offline').textContent(),
      'Você ainda pode jogar: o botão Jogar abre a versão já instalada, verificada na última atualização.');
    assert.match(await page.locator('#news').textContent(), /Nova "temporada"/);
    await page.locator('#b-play').click();
    assert.deepEqual(await exitWithin(w.host, 8000), { code: 0, signal: null });
    assert.ok(await exists(join(w.root, 'ran')), 'the game started');

    const log = await readFile(join(w.dataDir, 'launcher.log'), 'utf8');
    const lines = log.trimEnd().split('\n');
    for (const line of lines) assert.match(line, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \S/, line);
    const inOrder = [
      `início: launcher dev, `, `, servidor ${w.server.origin}, versão sem assinatura`,
      'etapa: Consultando atualizações…', 'concluído: Seu client está atualizado.', 'fim: janela fechada',
      'início: launcher dev, ',
      'launcher.ini: o valor "muito" de limite_kbps foi ignorado',
      `requisição falhou: ${w.server.origin}/api/launcher: `,
      'falhou: Não foi possível falar com o servidor de atualizações.',
      `sem servidor: Jogar abre a versão verificada antes em ${w.clientDir}`,
      `jogar: ${join(w.clientDir, 'system', 'q4.exe')} (na pasta ${join(w.clientDir, 'system')})`,
    ];
    let at = 0;
    for (const want of inOrder) {
      const found = log.indexOf(want, at);
      assert.ok(found >= 0, `missing after ${at}: ${want}\n${log}`);
      at = found + want.length;
    }
    for (const address of [firstAddress, await w.host.address]) {
      const secret = new URL(address).searchParams.get('t');
      assert.ok(secret && secret.length >= 16);
      assert.equal(log.includes(secret), false, 'the bridge secret is not in the log');
    }
  } finally {
    await finish(w, context);
  }
});
