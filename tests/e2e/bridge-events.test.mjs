// The bridge between page and native side, in Debian's Chromium against the
// loopback web host: functions exist before the page's scripts, arguments
// that do not fit are rejected, and event texts arrive exactly as sent.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './harness.mjs';
import { startHost, exitWithin } from './web_host.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function openEcho() {
  const host = startHost('vdh_web_echo', { env: { VDH_WEB_PAGE_GONE_MS: '800' } });
  const url = await host.address;
  const context = await browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(e));
  await page.goto(url);
  return { host, url, context, page, errors };
}

test('the address is loopback with an unguessable token', async () => {
  const { host, url, context } = await openEcho();
  assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\/\?t=[0-9a-f]{32}$/);
  await context.close();
  await host.stop();
});

test('event texts arrive unchanged and answers follow the events', async () => {
  const { host, context, page, errors } = await openEcho();
  try {
    assert.equal(await page.evaluate(() => window.bridgeBeforePage), 'function,function');
    const texts = [
      'aspas "duplas" e \'simples\'',
      'barra \\ invertida \\\\ e \\n literal',
      'linha\nnova\r\ne\ttab',
      'separadores\u2028de linha\u2029e parágrafo',
      '</script><script>window.hacked = 1</script>',
      'acentuação: não, ç, ü — e 😀',
      '',
    ];
    for (const t of texts) {
      const got = await page.evaluate(async t => {
        const before = window.echoed.length;
        const answer = await window.vdhEcho(t);
        return { answer, event: window.echoed[before], count: window.echoed.length - before };
      }, t);
      assert.equal(got.answer, t);
      assert.deepEqual(got.event, [t]);
      assert.equal(got.count, 1);
    }
    assert.equal(await page.evaluate(() => window.hacked), undefined);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    await host.stop();
  }
});

test('calls whose arguments do not fit are rejected in the page', async () => {
  const { host, context, page } = await openEcho();
  try {
    const outcomes = await page.evaluate(async () => {
      const settle = p => p.then(v => ['resolved', v], e => ['rejected', e]);
      return {
        noArg: await settle(vdhUpdate()),
        stringForBool: await settle(vdhUpdate('true')),
        extra: await settle(vdhCancelar(1)),
        numberForString: await settle(vdhIdioma(5)),
        ftp: await settle(vdhOpen('ftp://q4.example/')),
        capitals: await settle(vdhOpen('HTTPS://q4.example/')),
        nullText: await settle(vdhOpen(null)),
      };
    });
    for (const [name, [state, value]] of Object.entries(outcomes)) {
      assert.equal(state, 'rejected', name);
      assert.equal(typeof value, 'string', name);
    }
    assert.equal(outcomes.ftp[1], 'link inválido');
    assert.equal(outcomes.capitals[1], 'link inválido');
    assert.equal(outcomes.nullText[1], 'link inválido');
  } finally {
    await context.close();
    await host.stop();
  }
});

test('the host ends by itself once the page is gone, and on SIGTERM', async () => {
  const first = await openEcho();
  await first.page.evaluate(() => vdhEcho('olá'));
  await first.context.close();
  assert.deepEqual(await exitWithin(first.host, 8000), { code: 0, signal: null });

  const second = await openEcho();
  second.host.child.kill('SIGTERM');
  assert.deepEqual(await exitWithin(second.host, 5000), { code: 0, signal: null });
  await second.context.close();
});
