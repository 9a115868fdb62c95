// Shared set-up for the page tests: the real page served from ui/ on loopback, Debian's
// Chromium driven headless, a scripted stand-in for the launcher's nine script functions,
// and a stand-in community server for "/api/config".
import { createServer } from 'node:http';
import { readFile, mkdir } from 'node:fs/promises';
import { extname, join, normalize, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const uiDir = join(here, '..', '..', 'ui');
export const artifactsDir = join(here, 'artifacts');

const types = {
  '.html': 'text/html; charset=utf-8', '.jpg': 'image/jpeg', '.webp': 'image/webp', '.otf': 'font/otf',
};

// The fonts the build embeds under fonts/, from Debian's font packages (CMakeLists.txt).
const fontDirs = ['/usr/share/fonts/opentype/ebgaramond', '/usr/share/fonts/opentype/linux-libertine'];

// The launcher's page policy as pagePolicy() in src/core/ui_server.cc builds it, so that the
// page is tested under it; the stand-in community server may listen on any loopback port.
export const pagePolicy = "default-src 'self'; script-src 'self' 'unsafe-inline'; " +
  "style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self'; " +
  "connect-src 'self' http://127.0.0.1:*; object-src 'none'; base-uri 'none'; " +
  "form-action 'none'; frame-ancestors 'none'";

async function readUiFile(path) {
  if (!path.startsWith('/fonts/')) return readFile(join(uiDir, path));
  for (const dir of fontDirs) {
    try { return await readFile(join(dir, path.slice('/fonts/'.length))); } catch {}
  }
  throw new Error('no font ' + path);
}

function listen(handler) {
  return new Promise(resolve => {
    const srv = createServer(handler);
    srv.listen(0, '127.0.0.1', () => resolve(srv));
  });
}
const origin = srv => `http://127.0.0.1:${srv.address().port}`;

// The embedded file set, served as the launcher's loopback file server serves it.
export async function serveUi() {
  const srv = await listen(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    try {
      const body = await readUiFile(path);
      res.writeHead(200, {
        'Content-Type': types[extname(path)] ?? 'application/octet-stream',
        'Content-Security-Policy': pagePolicy,
      });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return { url: origin(srv) + '/index.html', close: () => srv.close() };
}

// The community server: answers "/api/config" the way a test sets it up.
// state: { body, cors, status, gate }; a gate (a promise) holds the answer until it settles.
export async function serveCommunity() {
  const state = { body: '{}', cors: true, status: 200, gate: null, hits: 0 };
  const srv = await listen(async (req, res) => {
    if (req.url !== '/api/config') return res.writeHead(404).end();
    state.hits++;
    await state.gate;
    const headers = { 'Content-Type': 'application/json' };
    if (state.cors) headers['Access-Control-Allow-Origin'] = '*';
    res.writeHead(state.status, headers).end(state.body);
  });
  return { origin: origin(srv), state, close: () => srv.close() };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
  });
}

// Runs in the page before its own script: the nine script functions, each recording its
// call and answering from window.__answers (a value, or {reject: text}, or {hold: true} to
// leave the promise pending until the test settles it with __settle(name, value)).
function standIn(initial) {
  window.__calls = [];
  window.__answers = initial;
  window.__pending = {};
  window.__settle = (name, value) => window.__pending[name].shift()(value);
  const events = ['onStage', 'onCheck', 'onProgress', 'onDone', 'onNews', 'onLinks', 'onNeedClient',
    'onInstall', 'onInstallError', 'onInstalled', 'onFolder', 'onPlayOffline'];
  const names = ['vdhInit', 'vdhUpdate', 'vdhPlay', 'vdhOpen', 'vdhStatus', 'vdhIdioma',
    'vdhInstalar', 'vdhCancelar', 'vdhEscolherPasta', 'vdhDiagnostico',
    'vdhConfig', 'vdhSalvarConfig', 'vdhAbrirPasta'];
  for (const name of names) {
    window[name] = (...args) => {
      // Which page events exist at the page's first call: they must all be in place by then.
      window.__handlersAtFirstCall ??= events.filter(e => typeof window[e] === 'function');
      window.__calls.push({ name, args, at: Date.now() });
      const a = window.__answers[name];
      if (a && a.reject !== undefined) return Promise.reject(a.reject);
      if (a && a.hold) return new Promise(r => (window.__pending[name] ??= []).push(r));
      return Promise.resolve(a === undefined ? null : structuredClone(a));
    };
  }
}

export const initInfo = (over = {}) => ({
  server: 'http://127.0.0.1:9', clientOk: true, client: 'C:\\Jogos\\Q4', oldClient: false,
  instalarEm: 'C:\\Q4 Vord Helm', idiomas: true, idioma: 'pt', ...over,
});

// Opens the page in a fresh context with the stand-in answering `answers`.
// Options: clock (install Playwright's fake clock before load), waitStart (default: wait
// until the start sequence has asked for the first update run).
export async function openPage(browser, ui, answers = {}, { clock = false, waitStart = true } = {}) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 660 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(e));
  const all = {
    vdhInit: initInfo(), vdhStatus: { reachable: true, login: true, game: true, online: 12 },
    vdhIdioma: 'pt', vdhPlay: '', vdhInstalar: '', ...answers,
  };
  await page.addInitScript(standIn, all);
  if (clock) await page.clock.install();
  await page.goto(ui.url);
  if (waitStart) await page.waitForFunction(() => window.__calls.some(c => c.name === 'vdhUpdate'));
  return {
    page,
    errors,
    // An uncaught error or rejection in the page fails the test that caused it.
    close: async () => {
      await context.close();
      if (errors.length) throw errors[0];
    },
    calls: name => page.evaluate(n => window.__calls.filter(c => !n || c.name === n).map(c => c.args), name),
    raise: (name, ...args) => page.evaluate(([n, a]) => window[n](...a), [name, args]),
    answer: (name, value) => page.evaluate(([n, v]) => { window.__answers[n] = v; }, [name, value]),
    settle: (name, value) => page.evaluate(([n, v]) => window.__settle(n, v), [name, value]),
    text: sel => page.locator(sel).textContent(),
    shot: async name => {
      await mkdir(artifactsDir, { recursive: true });
      await page.waitForTimeout(300); // let the bar's transition end
      await page.screenshot({ path: join(artifactsDir, name + '.png') });
    },
  };
}

// Element state in one round trip: hidden, disabled, class, text, pressed, value, width.
export function probe(page, ids) {
  return page.evaluate(list => Object.fromEntries(list.map(id => {
    const e = document.getElementById(id);
    const hidden = e.closest('[hidden]') !== null;
    return [id, {
      hidden, disabled: !!e.disabled, cls: e.className, text: e.textContent,
      value: e.value, pressed: e.getAttribute('aria-pressed'), width: e.style.width,
    }];
  })), ids);
}
