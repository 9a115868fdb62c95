// The header and the status strip: language flags and their hint, link buttons (with the
// Discord address from the manifest or, in a build without release keys, the community
// server), the mark of a build without release keys, and the server status with its refresh.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { serveUi, serveCommunity, launchBrowser, openPage, probe, initInfo } from './harness.mjs';

let ui, browser, community;
before(async () => {
  ui = await serveUi();
  community = await serveCommunity();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  ui?.close();
  community?.close();
});

const HINT_PT = 'Textos do client em português (vale ao clicar em Jogar). No jogo, use Alt+B → Painel Pessoal para trocar o idioma das janelas do servidor.';
const HINT_EN = 'Client texts in English (applied when you click Play). In game, use Alt+B → Personal Panel to change the language of the server windows.';

// Freezes the page's fake clock so that only runFor moves it.
async function freeze(page) {
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 200));
}

describe('language flags', () => {
  test('the flag already chosen calls nothing native and shows its hint for a fresh 9 s', async () => {
    const p = await openPage(browser, ui, {}, { clock: true });
    try {
      await freeze(p.page);
      await p.page.click('#f-pt');
      assert.deepEqual(await probe(p.page, ['hint']).then(s => [s.hint.hidden, s.hint.text]), [false, HINT_PT]);
      await p.page.clock.runFor(6000);
      await p.page.click('#f-pt');
      await p.page.clock.runFor(6000); // 12 s after the first click, 6 s after the second
      assert.equal((await probe(p.page, ['hint'])).hint.hidden, false);
      await p.page.clock.runFor(2900);
      assert.equal((await probe(p.page, ['hint'])).hint.hidden, false);
      await p.page.clock.runFor(200);
      assert.equal((await probe(p.page, ['hint'])).hint.hidden, true);
      assert.deepEqual(await p.calls('vdhIdioma'), []);
    } finally {
      await p.close();
    }
  });

  const cases = [
    // language at start, flag clicked, native answer, then: f-pt pressed, f-en pressed, hint
    ['pt', 'en', 'en', 'false', 'true', HINT_EN],
    ['pt', 'en', 'pt', 'true', 'false', HINT_PT],
    ['en', 'pt', 'pt', 'true', 'false', HINT_PT],
    ['en', 'pt', 'en', 'false', 'true', HINT_EN],
  ];
  test('the other flag asks vdhIdioma, and the flags and hint show its answer', async () => {
    for (const [start, click, answer, pt, en, hint] of cases) {
      const p = await openPage(browser, ui, { vdhInit: initInfo({ idioma: start }), vdhIdioma: answer });
      try {
        await p.page.click('#f-' + click);
        await p.page.waitForFunction(() => !document.getElementById('hint').hidden);
        const s = await probe(p.page, ['f-pt', 'f-en', 'hint']);
        assert.deepEqual([start, click, answer, s['f-pt'].pressed, s['f-en'].pressed, s.hint.text],
          [start, click, answer, pt, en, hint]);
        assert.deepEqual(await p.calls('vdhIdioma'), [[click]]);
      } finally {
        await p.close();
      }
    }
  });

  test('a language change restarts the hint timer of the hint shown before', async () => {
    const p = await openPage(browser, ui, { vdhIdioma: 'en' }, { clock: true });
    try {
      await freeze(p.page);
      await p.page.click('#f-pt');
      await p.page.clock.runFor(8000);
      await p.page.click('#f-en');
      await p.page.waitForFunction(t => document.getElementById('hint').textContent === t, HINT_EN);
      await p.page.clock.runFor(8000);
      assert.equal((await probe(p.page, ['hint'])).hint.hidden, false);
      await p.page.clock.runFor(1100);
      assert.equal((await probe(p.page, ['hint'])).hint.hidden, true);
    } finally {
      await p.close();
    }
  });
});

describe('server status', () => {
  const cases = [
    // vdhStatus answer, then: login dot, login text, game dot, game text, online
    [{ reachable: false }, 'dot off', 'Offline', 'dot off', 'Offline', '—'],
    [{ reachable: true, login: false, game: true, online: 0 }, 'dot off', 'Offline', 'dot on', 'Online', '0'],
    [{ reachable: true, login: true, game: false, online: 37 }, 'dot on', 'Online', 'dot off', 'Offline', '37'],
    [{ reachable: true, login: 'sim', game: 1, online: '12 / 500' }, 'dot off', 'Offline', 'dot off', 'Offline', '12 / 500'],
  ];
  test('dots and values follow each answer of vdhStatus, asked now and every 30 s', async () => {
    const p = await openPage(browser, ui, { vdhStatus: cases[0][0] }, { clock: true });
    try {
      await freeze(p.page);
      const [first, now] = await p.page.evaluate(() => [window.__calls.find(c => c.name === 'vdhStatus').at, Date.now()]);
      assert.equal((await p.calls('vdhStatus')).length, 1);
      await p.page.clock.runFor(first + 30000 - now - 1000); // one second before the first refresh
      for (const [i, [answer, ...want]] of cases.entries()) {
        if (i > 0) {
          await p.answer('vdhStatus', answer);
          await p.page.clock.runFor(i === 1 ? 0 : 29000);
          assert.equal((await p.calls('vdhStatus')).length, i, 'no refresh before 30 s');
          await p.page.clock.runFor(1000);
          assert.equal((await p.calls('vdhStatus')).length, i + 1);
        }
        const s = await probe(p.page, ['d-login', 't-login', 'd-game', 't-game', 't-online']);
        assert.deepEqual(
          [s['d-login'].cls, s['t-login'].text, s['d-game'].cls, s['t-game'].text, s['t-online'].text],
          want, JSON.stringify(answer));
      }
    } finally {
      await p.close();
    }
  });
});

describe('link buttons', () => {
  async function clickLinks(config, { gate = null } = {}) {
    Object.assign(community.state, { body: '{}', cors: true, status: 200 }, config, { gate });
    const p = await openPage(browser, ui, { vdhInit: initInfo({ server: community.origin }) });
    if (!gate) await p.page.waitForFunction(() => performance.getEntriesByType('resource').some(r => r.name.endsWith('/api/config')));
    for (const id of ['l-site', 'l-conta', 'l-discord']) await p.page.click('#' + id);
    const opened = (await p.calls('vdhOpen')).map(a => a[0]);
    return { p, opened };
  }

  const cases = [
    ['configured, readable across origins', { body: '{"discord":"https://discord.gg/vordhelm"}' }, 'https://discord.gg/vordhelm'],
    ['no cross-origin permission', { body: '{"discord":"https://discord.gg/vordhelm"}', cors: false }, '/#comunidade'],
    ['no "discord" key', { body: '{"site":"x"}' }, '/#comunidade'],
    ['empty "discord"', { body: '{"discord":""}' }, '/#comunidade'],
    ['not JSON', { body: '<html>' }, '/#comunidade'],
    ['server error', { body: '{"discord":"https://discord.gg/x"}', status: 500 }, '/#comunidade'],
  ];
  test('Site, Criar conta and Discord open their addresses', async () => {
    for (const [name, config, discord] of cases) {
      const { p, opened } = await clickLinks(config);
      await p.close();
      const want = discord.startsWith('/') ? community.origin + discord : discord;
      assert.deepEqual(opened, [community.origin + '/', community.origin + '/#conta', want], name);
    }
  });

  test('before "/api/config" answers, Discord opens the fallback; afterwards the configured address', async () => {
    let release;
    const gate = new Promise(r => (release = r));
    const { p, opened } = await clickLinks({ body: '{"discord":"https://discord.gg/vordhelm"}' }, { gate });
    try {
      assert.equal(opened[2], community.origin + '/#comunidade');
      release();
      await p.page.waitForFunction(() => discord !== '');
      await p.page.click('#l-discord');
      assert.equal((await p.calls('vdhOpen')).at(-1)[0], 'https://discord.gg/vordhelm');
    } finally {
      await p.close();
    }
  });

  test('a refused address changes nothing on the page', async () => {
    const p = await openPage(browser, ui, { vdhOpen: { reject: 'link inválido' } });
    try {
      await p.raise('onDone', true, 'Client atualizado.');
      await p.page.click('#l-site');
      await p.page.click('#l-discord');
      await p.page.waitForTimeout(100);
      assert.equal((await p.calls('vdhOpen')).length, 2);
      assert.equal(await p.text('#stage'), 'Client atualizado.');
    } finally {
      await p.close();
    }
  });
});

describe('release keys', () => {
  const TITLE = 'Este launcher foi compilado sem chave de assinatura: as atualizações do launcher não são verificadas, e ele aceita e executa qualquer versão que o servidor publicar. Serve só para desenvolvimento e testes.';
  const cases = [
    // vdhInit's signedReleases, then whether the mark shows
    [undefined, true],
    [false, true],
    [true, false],
  ];
  test('a build without release keys carries the unsigned mark and its explanation', async () => {
    for (const [signedReleases, shown] of cases) {
      const p = await openPage(browser, ui, { vdhInit: initInfo({ signedReleases }) });
      try {
        const mark = p.page.locator('#unsigned');
        assert.deepEqual([signedReleases, await mark.isVisible()], [signedReleases, shown]);
        assert.equal(await mark.textContent(), 'Versão sem assinatura');
        assert.equal(await mark.getAttribute('title'), TITLE);
      } finally {
        await p.close();
      }
    }
  });

  test('with release keys Discord opens the signed manifest\'s link and "/api/config" is never asked', async () => {
    Object.assign(community.state, { body: '{"discord":"https://discord.gg/falso"}', cors: true, status: 200, gate: null });
    const hits = community.state.hits;
    const p = await openPage(browser, ui, { vdhInit: initInfo({ server: community.origin, signedReleases: true }) });
    try {
      await p.page.click('#l-discord');
      await p.raise('onLinks', { discord: 'https://discord.gg/assinado' });
      await p.page.click('#l-discord');
      await p.page.waitForTimeout(200); // room for a request that must not come
      assert.deepEqual((await p.calls('vdhOpen')).map(a => a[0]),
        [community.origin + '/#comunidade', 'https://discord.gg/assinado']);
      assert.equal(community.state.hits, hits);
    } finally {
      await p.close();
    }
  });

  test('without release keys the manifest\'s link comes before "/api/config"\'s', async () => {
    Object.assign(community.state, { body: '{"discord":"https://discord.gg/config"}', cors: true, status: 200, gate: null });
    const p = await openPage(browser, ui, { vdhInit: initInfo({ server: community.origin }) });
    try {
      await p.page.waitForFunction(() => discord !== '');
      await p.page.click('#l-discord');
      await p.raise('onLinks', { discord: 'https://discord.gg/manifesto' });
      await p.page.click('#l-discord');
      assert.deepEqual((await p.calls('vdhOpen')).map(a => a[0]),
        ['https://discord.gg/config', 'https://discord.gg/manifesto']);
    } finally {
      await p.close();
    }
  });
});
