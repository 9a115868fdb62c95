// The start sequence and what the player sees in each state of an update run, Play and news.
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

const controls = ['stage', 'bar', 'b-check', 'b-cancel', 'b-play', 'install', 'flags', 'hint', 'i-dir'];

describe('start sequence', () => {
  test('starting: nothing but vdhInit is called until it answers; every event handler already exists', async () => {
    const p = await openPage(browser, ui, { vdhInit: { hold: true } }, { waitStart: false });
    try {
      await p.page.waitForFunction(() => window.__calls.length > 0);
      const s = await probe(p.page, [...controls, 't-login', 't-game', 't-online', 'd-login', 'news']);
      assert.equal(s.stage.text, 'Preparando…');
      assert.equal(s.stage.cls, 'stage');
      assert.equal(s['b-check'].disabled, true);
      assert.equal(s['b-play'].disabled, true);
      assert.equal(s['b-cancel'].hidden, true);
      assert.deepEqual([s.install.hidden, s.flags.hidden, s.hint.hidden, s.hint.text], [true, true, true, '']);
      assert.deepEqual([s['t-login'].text, s['t-game'].text, s['t-online'].text, s['d-login'].cls], ['…', '…', '—', 'dot']);
      assert.equal(s.news.text, 'Carregando novidades…');
      await p.shot('starting');
      assert.deepEqual(await p.page.evaluate(() => window.__calls.map(c => c.name)), ['vdhInit']);
      assert.deepEqual(await p.page.evaluate(() => window.__handlersAtFirstCall), [
        'onStage', 'onCheck', 'onProgress', 'onDone', 'onNews', 'onLinks', 'onNeedClient',
        'onInstall', 'onInstallError', 'onInstalled', 'onFolder', 'onPlayOffline']);

      await p.settle('vdhInit', initInfo({ server: community.origin }));
      await p.page.waitForFunction(() => window.__calls.some(c => c.name === 'vdhUpdate'));
      assert.deepEqual(await p.calls('vdhUpdate'), [[false]]);
      assert.deepEqual(await p.calls('vdhStatus'), [[]]);
      assert.equal(await p.page.evaluate(() => server), community.origin);
    } finally {
      await p.close();
    }
  });

  const cases = [
    // vdhInit answer, then: flags hidden, f-pt pressed, f-en pressed, folder field
    [{ clientOk: true, idiomas: true, idioma: 'pt' }, false, 'true', 'false', ''],
    [{ clientOk: true, idiomas: true, idioma: 'en' }, false, 'false', 'true', ''],
    [{ clientOk: true, idiomas: false, idioma: 'en' }, true, 'false', 'true', ''],
    [{ clientOk: false, idiomas: true, idioma: 'xx', instalarEm: 'D:\\Jogos\\Q4' }, false, 'true', 'false', 'D:\\Jogos\\Q4'],
    [{ clientOk: false, idiomas: false, idioma: 'pt', instalarEm: undefined }, true, 'true', 'false', ''],
  ];
  test('flags and the suggested folder follow the vdhInit answer', async () => {
    for (const [over, flagsHidden, pt, en, dir] of cases) {
      const p = await openPage(browser, ui, { vdhInit: initInfo(over) });
      const s = await probe(p.page, ['flags', 'f-pt', 'f-en', 'i-dir']);
      await p.close();
      assert.deepEqual([s.flags.hidden, s['f-pt'].pressed, s['f-en'].pressed, s['i-dir'].value],
        [flagsHidden, pt, en, dir], JSON.stringify(over));
    }
  });

  test('asks the server origin for "/api/config"', async () => {
    const before = community.state.hits;
    const p = await openPage(browser, ui, { vdhInit: initInfo({ server: community.origin }) });
    await p.page.waitForFunction(() => performance.getEntriesByType('resource').some(r => r.name.endsWith('/api/config')));
    await p.close();
    assert.equal(community.state.hits, before + 1);
  });
});

describe('update run states', () => {
  test('checking, then ready: message in the ok colour, bar full, both buttons enabled, Jogar focused', async () => {
    const p = await openPage(browser, ui);
    try {
      await p.raise('onStage', 'Buscando atualizações…');
      await p.raise('onCheck', 2, 10, 'system/q4.exe');
      let s = await probe(p.page, controls);
      assert.deepEqual([s.stage.text, s.bar.width, s['b-check'].disabled, s['b-play'].disabled],
        ['Verificando arquivos: 2 de 10', '20%', true, true]);

      await p.raise('onDone', true, 'Client atualizado.');
      s = await probe(p.page, controls);
      assert.deepEqual([s.stage.text, s.stage.cls, s.bar.width], ['Client atualizado.', 'stage ok', '100%']);
      assert.deepEqual([s['b-check'].disabled, s['b-play'].disabled], [false, false]);
      assert.equal(await p.page.evaluate(() => document.activeElement.id), 'b-play');
      await p.raise('onNews', [
        { date: '12/12/2026', title: 'Temporada de Inverno', text: 'As muralhas de Vordhelm se cobrem de gelo. Novos chefes aguardam nas Criptas do Norte.' },
        { date: '01/12/2026', title: 'Manutenção concluída', text: 'O servidor voltou às 4h com as correções do evento.' },
        { date: '20/11/2026', title: 'Arena reaberta', text: 'Duelos valendo ranking todo sábado à noite.' },
      ]);
      await p.shot('ready');

      await p.page.click('#b-check');
      s = await probe(p.page, controls);
      assert.deepEqual(await p.calls('vdhUpdate'), [[false], [true]]);
      assert.deepEqual([s['b-check'].disabled, s['b-play'].disabled, s.bar.width], [true, true, '0%']);
    } finally {
      await p.close();
    }
  });

  test('failed: message in the error colour, Verificar arquivos enabled, Jogar disabled, bar left as it was', async () => {
    const p = await openPage(browser, ui);
    try {
      await p.raise('onStage', 'Baixando');
      await p.raise('onProgress', 40, 100);
      await p.raise('onDone', false, 'Falha ao baixar system/q4.exe: "404" \\ tente de novo\nmais tarde');
      const s = await probe(p.page, controls);
      assert.deepEqual([s.stage.text, s.stage.cls, s.bar.width],
        ['Falha ao baixar system/q4.exe: "404" \\ tente de novo\nmais tarde', 'stage err', '40%']);
      assert.deepEqual([s['b-check'].disabled, s['b-play'].disabled], [false, true]);
    } finally {
      await p.close();
    }
  });
});

describe('Jogar', () => {
  test('an empty answer shows "Abrindo o jogo…"; a message is shown as an error and Jogar can be tried again', async () => {
    const p = await openPage(browser, ui, { vdhPlay: 'Aguarde a atualização terminar.' });
    try {
      await p.raise('onDone', true, 'ok');
      await p.page.click('#b-play');
      await p.page.waitForFunction(() => document.getElementById('stage').classList.contains('err'));
      let s = await probe(p.page, ['stage', 'b-play']);
      assert.deepEqual([s.stage.text, s['b-play'].disabled], ['Aguarde a atualização terminar.', false]);

      await p.answer('vdhPlay', '');
      await p.page.click('#b-play');
      await p.page.waitForFunction(() => document.getElementById('stage').classList.contains('ok'));
      s = await probe(p.page, ['stage', 'b-play']);
      assert.equal(s.stage.text, 'Abrindo o jogo…');
      assert.equal(s['b-play'].disabled, true);
      assert.equal((await p.calls('vdhPlay')).length, 2);
    } finally {
      await p.close();
    }
  });

  test('a second click while the game is being started does not start it twice', async () => {
    const p = await openPage(browser, ui, { vdhPlay: { hold: true } });
    try {
      await p.raise('onDone', true, 'ok');
      await p.page.click('#b-play');
      await p.page.click('#b-play', { force: true });
      await p.page.keyboard.press('Enter');
      assert.equal((await p.calls('vdhPlay')).length, 1);
      await p.settle('vdhPlay', '');
      await p.page.waitForFunction(() => document.getElementById('stage').textContent === 'Abrindo o jogo…');
    } finally {
      await p.close();
    }
  });
});

describe('news', () => {
  test('items keep the order date, title, text; empty or missing fields are left out; markup stays text', async () => {
    const p = await openPage(browser, ui);
    try {
      await p.raise('onNews', [{ date: 'velho', title: 'some' }]);
      await p.raise('onNews', [
        { date: '10/12/2026', title: '<b>Evento</b>', text: '<img src=x onerror="window.__hacked=1">Texto & mais' },
        { title: 'Só título', date: '' },
        { text: 'Só texto', extra: 'ignorado' },
        {},
      ]);
      const items = await p.page.$$eval('#news > li', lis => lis.map(li =>
        [...li.children].map(c => [c.className, c.textContent, c.children.length])));
      assert.deepEqual(items, [
        [['n-date', '10/12/2026', 0], ['n-title', '<b>Evento</b>', 0], ['n-text', '<img src=x onerror="window.__hacked=1">Texto & mais', 0]],
        [['n-title', 'Só título', 0]],
        [['n-text', 'Só texto', 0]],
        [],
      ]);
      assert.equal(await p.page.evaluate(() => window.__hacked), undefined);
    } finally {
      await p.close();
    }
  });
});
