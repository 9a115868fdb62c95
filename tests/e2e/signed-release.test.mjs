// A signed release end to end: the publisher signs the tree with a release
// key, nginx serves it, and the web build compiled with that key
// (vordhelm-launcher-web-signed) updates the client in Chromium, with no
// unsigned mark and the Discord link of the signed manifest, never the one of
// "/api/config". A tree republished without the key is then refused, with
// nothing downloaded.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtemp, mkdir, writeFile, readFile, copyFile, chmod, rm } from 'node:fs/promises';
import { createInterface } from 'node:readline';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { launchBrowser } from './harness.mjs';
import { buildDir, startHost } from './web_host.mjs';

const repo = join(import.meta.dirname, '..', '..');
let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function put(path, content) {
  await mkdir(dirname(path), { recursive: true });
  await writeFile(path, content);
}

function publish(root, ...extra) {
  execFileSync(join(buildDir, 'bin', 'vordhelm-publish'),
    ['--client', join(root, 'release'), '--out', join(root, 'tree'), '--no-progress', ...extra]);
}

// nginx through the project's script; resolves with its origin.
function serve(root) {
  const child = spawn('bash', [join(repo, 'scripts', 'serve-community.sh'), join(root, 'tree')], {
    env: { ...process.env, VDH_NGINX_DIR: join(root, 'nginx') }, stdio: ['ignore', 'pipe', 'inherit'],
  });
  const origin = new Promise(resolve => createInterface({ input: child.stdout }).once('line', resolve));
  return { child, origin };
}

const waitStage = (page, text) =>
  page.waitForFunction(t => document.getElementById('stage').textContent.includes(t), text);

test('a signed tree updates the client; an unsigned one is refused', async () => {
  const root = await mkdtemp(join(tmpdir(), 'vdh-signed-'));
  const key = join(buildDir, 'test-release-key', 'release.key');
  for (const dir of ['release', 'jogo']) {
    await put(join(root, dir, 'system', 'q4.exe'), '#!/bin/sh\n');
    await put(join(root, dir, 'system', 'vdh_client.ini'), '');
  }
  await put(join(root, 'release', 'Maps', 'a.map'), 'mapa novo');
  await put(join(root, 'jogo', 'Maps', 'a.map'), 'mapa velho');
  publish(root, '--key', key, '--discord', 'https://discord.gg/assinado');
  // Whoever holds the web host can change what no signature covers.
  await writeFile(join(root, 'tree', 'api', 'config'), '{"discord": "https://discord.gg/falso"}');
  const nginx = serve(root);
  const exe = join(root, 'launcher', 'vordhelm-launcher-web');
  await mkdir(dirname(exe), { recursive: true });
  await copyFile(join(buildDir, 'bin', 'vordhelm-launcher-web-signed'), exe);
  await chmod(exe, 0o755);
  await writeFile(join(root, 'launcher', 'launcher.ini'),
    `servidor = ${await nginx.origin}\npasta_client = ${join(root, 'jogo')}\n`);
  const host = startHost(exe, { env: { LOCALAPPDATA: join(root, 'dados') } });
  const context = await browser.newContext({ viewport: { width: 1100, height: 660 } });
  try {
    const page = await context.newPage();
    await page.route(/fonts\.(googleapis|gstatic)\.com/, r => r.abort());
    await page.goto(await host.address);
    await waitStage(page, 'Atualização concluída: 1 arquivo(s) atualizados.');
    assert.equal(await readFile(join(root, 'jogo', 'Maps', 'a.map'), 'utf8'), 'mapa novo');
    assert.equal(await page.locator('#unsigned').isVisible(), false);
    // Discord opens the signed manifest's link: the browser's opener is replaced by a recorder.
    await page.evaluate(() => {
      window.opened = [];
      window.vdhOpen = url => (window.opened.push(url), Promise.resolve());
    });
    await page.locator('#l-discord').click();
    assert.deepEqual(await page.evaluate(() => window.opened), ['https://discord.gg/assinado']);

    await put(join(root, 'release', 'Maps', 'a.map'), 'mapa sem assinatura');
    publish(root, '--unsigned');
    await page.waitForFunction(() => !document.getElementById('b-check').disabled);
    await page.locator('#b-check').click();
    await waitStage(page, 'não tem a assinatura da equipe do Q4 Vordhelm');
    assert.equal(await page.locator('#stage').getAttribute('class'), 'stage err');
    assert.equal(await readFile(join(root, 'jogo', 'Maps', 'a.map'), 'utf8'), 'mapa novo');
    const log = await readFile(join(root, 'nginx', 'access.log'), 'utf8');
    assert.equal(log.match(/GET \/atualizacoes\//g).length, 1, log);
    assert.doesNotMatch(log, /GET \/api\/config/);
  } finally {
    await context.close();
    await host.stop();
    nginx.child.kill('SIGTERM');
    await new Promise(r => nginx.child.once('exit', r));
    await rm(root, { recursive: true, force: true });
  }
});
