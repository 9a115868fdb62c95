// The page for players who use the keyboard or a screen reader, in a short window, and
// without the update server: structure, focus after each action, and an axe audit.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import AxeBuilder from '@axe-core/playwright';
import { serveUi, launchBrowser, openPage } from './harness.mjs';

let ui, browser;
before(async () => {
  ui = await serveUi();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  ui?.close();
});

const GiB = 2 ** 30;
const offer = { disponivel: true, antigo: false, pasta: 'C:\\Q4 Vord Helm', tamanho: 3 * GiB, extraido: 7 * GiB };
const noServer = 'Não foi possível falar com o servidor de atualizações. Verifique sua internet ou tente mais tarde.';
const offlineLine = 'Você ainda pode jogar: o botão Jogar abre a versão já instalada, verificada na última atualização.';
const focused = page => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);

async function withPage(answers, fn) {
  const p = await openPage(browser, ui, answers);
  try { await fn(p); } finally { await p.close(); }
}

describe('structure', () => {
  test('a heading, a progress bar with its value, and a polite stage line', () => withPage({}, async p => {
    await p.raise('onProgress', 250, 1000);
    const s = await p.page.evaluate(() => ({
      h1: document.querySelector('h1 img').alt,
      role: document.getElementById('bar').parentElement.getAttribute('role'),
      now: document.querySelector('[role=progressbar]').getAttribute('aria-valuenow'),
      range: ['aria-valuemin', 'aria-valuemax'].map(a => document.querySelector('[role=progressbar]').getAttribute(a)),
      live: document.getElementById('stage').closest('[aria-live]').getAttribute('aria-live'),
    }));
    assert.deepEqual(s, { h1: 'Q4 Vordhelm', role: 'progressbar', now: '25', range: ['0', '100'], live: 'polite' });
  }));

  // Against the news panel's colour laid over a middle grey, which is lighter than any
  // part of the picture the darkening gradients leave behind the news.
  test('news dates reach 4.5:1 contrast', () => withPage({}, async p => {
    await p.raise('onNews', [{ date: '18/12/2026', title: 'Evento', text: 'Sábado' }]);
    const ratio = await p.page.evaluate(() => {
      const rgb = c => c.match(/[\d.]+/g).map(Number);
      const lum = ([r, g, b]) => [r, g, b].map(v => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; })
        .reduce((s, v, i) => s + v * [0.2126, 0.7152, 0.0722][i], 0);
      const [pr, pg, pb, pa] = rgb(getComputedStyle(document.querySelector('.news')).backgroundColor);
      const back = [pr, pg, pb].map(v => v * pa + 128 * (1 - pa));
      const front = rgb(getComputedStyle(document.querySelector('.n-date')).color);
      const [hi, lo] = [lum(front), lum(back)].sort((a, b) => b - a);
      return (hi + 0.05) / (lo + 0.05);
    });
    assert.ok(ratio >= 4.5, `contrast ${ratio.toFixed(2)}:1`);
  }));

  for (const [width, height] of [[1100, 600], [1100, 520], [800, 600]]) {
    test(`at ${width}×${height} the status strip stays above the footer`, () => withPage({}, async p => {
      await p.page.setViewportSize({ width, height });
      await p.raise('onNeedClient', { ...offer, antigo: true });
      await p.raise('onInstallError', 'Espaço insuficiente em C:\\: são necessários cerca de 8.6 GB livres e há 1 MB. Libere espaço ou escolha outra pasta.');
      const r = await p.page.evaluate(() => [document.querySelector('.status').getBoundingClientRect().bottom,
        document.querySelector('footer').getBoundingClientRect().top]);
      assert.ok(r[0] <= r[1], `status strip ends at ${r[0]}, footer starts at ${r[1]}`);
    }));
  }
});

describe('keyboard focus', () => {
  test('Pausar hands the focus on, and back to Instalar client once paused', () => withPage({}, async p => {
    await p.raise('onNeedClient', offer);
    await p.page.focus('#i-go');
    await p.page.keyboard.press('Enter');
    await p.page.waitForFunction(() => !document.getElementById('b-cancel').hidden);
    await p.page.focus('#b-cancel');
    await p.page.keyboard.press('Enter');
    assert.equal(await focused(p.page), 'stage');
    await p.raise('onInstallError', 'Download pausado. O que já foi baixado fica guardado: clique em Instalar client para continuar de onde parou.');
    assert.equal(await focused(p.page), 'i-go');
  }));

  test('Alterar… hands the focus to the folder field and takes it back with the choice', () => withPage({}, async p => {
    await p.raise('onNeedClient', offer);
    await p.page.focus('#i-pick');
    await p.page.keyboard.press('Enter');
    assert.equal(await focused(p.page), 'i-dir');
    await p.raise('onFolder', 'D:\\Jogos\\Q4');
    assert.equal(await focused(p.page), 'i-pick');
  }));

  test('after Verificar arquivos a second Enter does not start the game', () => withPage({}, async p => {
    await p.raise('onDone', true, 'Seu client está atualizado.');
    assert.equal(await focused(p.page), 'b-play', 'the start run still offers Jogar');
    await p.page.focus('#b-check');
    await p.page.keyboard.press('Enter');
    assert.equal(await focused(p.page), 'stage');
    await p.raise('onDone', true, 'Seu client está atualizado.');
    assert.equal(await focused(p.page), 'b-check');
    await p.page.keyboard.press('Enter');
    assert.deepEqual(await p.calls('vdhPlay'), []);
  }));

  test('Jogar turning disabled hands the focus to Verificar arquivos', () => withPage({ vdhPlay: { hold: true } }, async p => {
    await p.raise('onDone', true, 'Seu client está atualizado.');
    await p.page.keyboard.press('Enter');
    assert.equal(await focused(p.page), 'b-check');
  }));
});

describe('without the update server', () => {
  test('Jogar starts the verified client, with a line that says so', () => withPage({}, async p => {
    await p.raise('onDone', false, noServer);
    await p.raise('onPlayOffline', offlineLine);
    const s = await p.page.evaluate(() => ({
      play: document.getElementById('b-play').disabled,
      stage: document.getElementById('stage').textContent,
      line: document.getElementById('offline').textContent,
      shown: !document.getElementById('offline').closest('[hidden]'),
      news: document.getElementById('news').textContent,
    }));
    assert.deepEqual(s, { play: false, stage: noServer, line: offlineLine, shown: true, news: 'Não foi possível carregar as novidades.' });
    await p.page.click('#b-play');
    assert.deepEqual(await p.calls('vdhPlay'), [[]]);
    await p.page.click('#b-check');
    assert.equal(await p.page.locator('#offline').isHidden(), true, 'a new run takes the line away');
  }));

  test('the kept news replace the placeholder', () => withPage({}, async p => {
    await p.raise('onDone', false, noServer);
    await p.raise('onNews', [{ date: '18/12/2026', title: 'Evento', text: 'Sábado às 20h' }]);
    assert.equal(await p.text('#news'), '18/12/2026EventoSábado às 20h');
  }));
});

describe('axe audit', () => {
  const states = {
    'start': async () => {},
    'up to date, with news': async p => {
      await p.raise('onNews', [{ date: '18/12/2026', title: 'Evento', text: 'Sábado às 20h' }]);
      await p.raise('onDone', true, 'Seu client está atualizado.');
    },
    'install offer': async p => p.raise('onNeedClient', offer),
    'installing': async p => {
      await p.raise('onNeedClient', offer);
      await p.page.click('#i-go');
      await p.raise('onInstall', 'baixando', GiB, 3 * GiB, 5 * 2 ** 20);
    },
    'offline': async p => {
      await p.raise('onDone', false, noServer);
      await p.raise('onPlayOffline', offlineLine);
    },
    'settings open': async p => {
      await p.page.click('#l-config');
      await p.page.waitForFunction(() => !document.getElementById('settings').hidden);
    },
    'diagnostic shown': async p => {
      await p.page.evaluate(() => { navigator.clipboard.writeText = () => Promise.reject(new Error('x')); });
      await p.page.click('#l-diag');
      await p.page.waitForFunction(() => !document.getElementById('diag').hidden);
    },
  };
  for (const [name, arrange] of Object.entries(states)) {
    test(`no violations: ${name}`, () => withPage({ vdhDiagnostico: 'Diagnóstico', vdhConfig: { limiteKbps: 0, downloads: 8, pasta: 'C:\\Q4' } }, async p => {
      await arrange(p);
      const result = await new AxeBuilder({ page: p.page }).analyze();
      assert.deepEqual(result.violations.map(v => [v.id, v.nodes.map(n => n.target.join(' '))]), []);
    }));
  }
});
