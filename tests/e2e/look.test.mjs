// The page as a document: what it loads, what assistive technology is told, and a layout that
// fits the fixed window with nothing scrolling but the news and nothing selectable but the field.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { serveUi, launchBrowser, openPage } from './harness.mjs';

let ui, browser, p;
before(async () => {
  ui = await serveUi();
  browser = await launchBrowser();
  p = await openPage(browser, ui);
});
after(async () => {
  await browser?.close();
  ui?.close();
});

const GiB = 1024 ** 3;

describe('document', () => {
  test('language, encoding, title, its own fonts, and nothing fetched from elsewhere', async () => {
    const d = await p.page.evaluate(async () => (await document.fonts.ready, {
      lang: document.documentElement.lang,
      charset: document.characterSet,
      title: document.title,
      fonts: [...document.querySelectorAll('link[rel=stylesheet]')].map(l => l.href),
      scripts: document.scripts.length,
      local: performance.getEntriesByType('resource').map(r => new URL(r.name))
        .filter(u => u.origin === location.origin).map(u => u.pathname).sort(),
      remote: performance.getEntriesByType('resource').map(r => r.name)
        .filter(n => new URL(n).origin !== location.origin),
      logo: (i => [i.alt, i.naturalWidth > 0, i.getBoundingClientRect().height])(document.querySelector('img')),
      background: getComputedStyle(document.body).backgroundImage,
    }));
    assert.deepEqual([d.lang, d.charset, d.title, d.scripts], ['pt-BR', 'UTF-8', 'Q4 Vordhelm', 1]);
    assert.deepEqual(d.fonts, []);
    // The one request elsewhere goes to the community's own server.
    assert.deepEqual(d.remote.filter(n => new URL(n).pathname !== '/api/config'), []);
    assert.deepEqual(d.local.filter(p => !p.startsWith('/fonts/')), ['/fundo.jpg', '/logo.webp']);
    assert.ok(d.local.includes('/fonts/EBGaramond12-Regular.otf'), d.local.join());
    assert.deepEqual(d.logo, ['Q4 Vordhelm', true, 110]);
    assert.match(d.background, /fundo\.jpg/);
  });

  test('regions and controls carry their accessible names and roles', async () => {
    const a = await p.page.evaluate(() => {
      const at = (sel, name) => document.querySelector(sel).getAttribute(name);
      return {
        strip: document.getElementById('t-login').closest('[aria-live]').getAttribute('aria-live'),
        stage: at('#stage', 'role'),
        hint: at('#hint', 'role'),
        flags: [at('#flags', 'role'), at('#flags', 'aria-label')],
        pt: [at('#f-pt', 'title'), at('#f-pt', 'aria-label')],
        en: [at('#f-en', 'title'), at('#f-en', 'aria-label')],
        install: document.getElementById(at('#install', 'aria-labelledby')).textContent,
        news: document.getElementById('news').closest('[aria-label]').getAttribute('aria-label'),
        dir: [document.getElementById('i-dir').labels[0].textContent, at('#i-dir', 'spellcheck'), at('#i-dir', 'autocomplete')],
        flagSize: [...document.querySelectorAll('#f-pt svg, #f-en svg')].map(s => [s.clientWidth, s.clientHeight]),
      };
    });
    assert.deepEqual(a, {
      strip: 'polite',
      stage: 'status',
      hint: 'status',
      flags: ['group', 'Idioma do client / Client language'],
      pt: ['Português (Brasil)', 'Português (Brasil)'],
      en: ['English', 'English'],
      install: 'Client do Q4 Vord Helm',
      news: 'Novidades',
      dir: ['Pasta de instalação', 'false', 'off'],
      flagSize: [[30, 20], [30, 20]],
    });
  });
});

describe('layout', () => {
  test('with the longest offer, many news and a very long stage nothing leaves the window; only the news and the install panel scroll', async () => {
    await p.raise('onNeedClient', { disponivel: true, antigo: true, pasta: 'C:\\Q4 Vord Helm', tamanho: 3 * GiB, extraido: 7 * GiB });
    await p.raise('onNews', Array.from({ length: 25 }, (_, i) => ({ date: `${i + 1}/12/2026`, title: 'Notícia ' + i, text: 'Texto longo da notícia. '.repeat(6) })));
    await p.raise('onStage', 'Baixando '.repeat(40));
    const l = await p.page.evaluate(() => {
      const box = id => document.getElementById(id).getBoundingClientRect();
      const news = document.getElementById('news');
      const scrollers = [...document.querySelectorAll('*')].filter(e => e.scrollHeight > e.clientHeight + 1 &&
        /(auto|scroll)/.test(getComputedStyle(e).overflowY)).map(e => e.id || e.tagName);
      return {
        page: [document.documentElement.scrollHeight, document.documentElement.scrollWidth],
        scrollers,
        newsScrolls: news.scrollHeight > news.clientHeight,
        installTop: box('install').top,
        logoBottom: document.querySelector('img').getBoundingClientRect().bottom,
        playBottom: box('b-play').bottom,
        // A long stage wraps whole inside the window instead of being cut.
        stageWhole: document.getElementById('stage').scrollWidth <= document.getElementById('stage').clientWidth &&
          box('stage').bottom <= 660 && box('stage').height > 30,
      };
    });
    assert.deepEqual(l.page, [660, 1100]);
    // A stage line this long wraps whole and takes its room from the install panel, which scrolls then.
    assert.deepEqual(l.scrollers, ['install', 'news']);
    assert.equal(l.newsScrolls, true);
    assert.ok(l.installTop >= l.logoBottom, `install panel (${l.installTop}) under the logo (${l.logoBottom})`);
    assert.ok(l.playBottom <= 660);
    assert.equal(l.stageWhole, true);
    await p.page.mouse.move(900, 300);
    await p.page.mouse.wheel(0, 400);
    await p.page.waitForFunction(() => document.getElementById('news').scrollTop > 0);
  });

  test('no text is selectable but the folder field', async () => {
    const sel = await p.page.evaluate(() => ['stage', 'i-text', 'news', 'i-title', 't-online', 'i-dir']
      .map(id => [id, getComputedStyle(document.getElementById(id)).userSelect]));
    assert.deepEqual(sel, [['stage', 'none'], ['i-text', 'none'], ['news', 'none'], ['i-title', 'none'], ['t-online', 'none'], ['i-dir', 'text']]);
  });

  test('the hint box lies above everything under it', async () => {
    await p.page.click('#f-pt');
    const top = await p.page.evaluate(() => {
      const h = document.getElementById('hint').getBoundingClientRect();
      return [[h.left + 10, h.bottom - 5], [h.right - 10, h.bottom - 5], [h.left + h.width / 2, h.top + h.height / 2]]
        .map(([x, y]) => document.elementFromPoint(x, y).id);
    });
    assert.deepEqual(top, ['hint', 'hint', 'hint']);
  });

  test('the keyboard focus ring is gold, 2 px wide and 3 px away', async () => {
    await p.page.focus('#l-site');
    await p.page.keyboard.press('Tab');
    const ring = await p.page.evaluate(() => {
      const s = getComputedStyle(document.activeElement);
      return [document.activeElement.id, s.outlineStyle, s.outlineWidth, s.outlineColor, s.outlineOffset];
    });
    assert.deepEqual(ring, ['l-conta', 'solid', '2px', 'rgb(200, 164, 90)', '3px']);
  });

  // The look that players know the launcher by: sizes and colours that a stray rule could undo.
  const look = [
    ['#b-play', 'height', '64px'], ['#b-play', 'minWidth', '220px'], ['#b-play', 'fontSize', '20px'],
    ['#b-play', 'backgroundImage', 'linear-gradient(rgb(179, 22, 31), rgb(110, 10, 16))'],
    ['#i-go', 'height', '52px'], ['#i-go', 'minWidth', '240px'], ['#i-go', 'fontSize', '16px'],
    ['#b-check', 'height', '52px'], ['#b-check', 'backgroundColor', 'rgba(0, 0, 0, 0)'], ['#b-check', 'textTransform', 'uppercase'],
    ['#b-check:disabled', 'opacity', '0.45'],
    ['.track', 'height', '12px'], ['#bar', 'transitionDuration', '0.2s'],
    ['#bar', 'backgroundImage', 'linear-gradient(rgb(224, 52, 59), rgb(122, 11, 17))'],
    ['#f-en', 'width', '40px'], ['#f-en', 'height', '30px'], ['#f-en', 'opacity', '0.55'],
    ['#f-pt', 'opacity', '1'], ['#f-pt', 'borderTopColor', 'rgb(200, 164, 90)'],
    ['#hint', 'width', '380px'], ['#hint', 'borderTopColor', 'rgb(200, 164, 90)'],
    ['#install', 'borderLeftWidth', '3px'], ['#install', 'borderLeftColor', 'rgb(163, 18, 27)'], ['#install', 'maxWidth', '620px'],
    ['.news', 'width', '360px'], ['main', 'columnGap', '24px'],
    ['#d-login', 'width', '9px'], ['#d-login', 'borderRadius', '50%'],
    ['body', 'fontSize', '17px'], ['body', 'color', 'rgb(236, 231, 223)'], ['body', 'backgroundColor', 'rgb(7, 9, 12)'],
    ['body', 'fontFamily', '"EB Garamond", Garamond, Georgia, serif'], ['body', 'backgroundPosition', '50% 30%'],
    ['#b-play', 'fontFamily', '"Linux Libertine Display", "Trajan Pro", Georgia, serif'],
    ['.n-date', 'color', 'rgb(240, 106, 110)'], ['.n-text', 'color', 'rgb(154, 162, 173)'],
    ['.stage.err', 'color', 'rgb(255, 141, 141)'], ['.stage.ok', 'color', 'rgb(95, 176, 106)'],
    ['.stage', 'textOverflow', 'clip'], ['.dot.on', 'backgroundColor', 'rgb(95, 176, 106)'], ['.dot.off', 'backgroundColor', 'rgb(214, 80, 80)'],
  ];
  test('sizes and colours', async () => {
    await p.raise('onNews', [{ date: '1/1/2027', title: 't', text: 'x' }]);
    await p.raise('onDone', false, 'falhou');
    await p.page.evaluate(() => {
      document.getElementById('hint').hidden = false;
      document.getElementById('b-check').disabled = true;
      document.getElementById('d-login').className = 'dot on';
      document.getElementById('d-game').className = 'dot off';
      const ok = document.createElement('div');
      ok.className = 'stage ok';
      document.body.append(ok);
    });
    const got = await p.page.evaluate(rows => rows.map(([sel, prop]) =>
      [sel, prop, getComputedStyle(document.querySelector(sel))[prop]]), look);
    assert.deepEqual(got, look);
  });
});
