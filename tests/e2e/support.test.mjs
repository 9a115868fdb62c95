// What a player who needs help meets: the diagnostic report copied in one click, every
// message of the stage line shown whole, advice included, at the window's size and smaller,
// and the settings panel.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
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

const focused = page => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);

const report = 'Diagnóstico do launcher Q4 Vordhelm\nVersão: dev\nServidor: https://q4.example\n\n' +
  'Últimas linhas do launcher.log:\n2026-12-18T05:31:07.000Z falhou: sem rede\n';

describe('Copiar diagnóstico', () => {
  test('puts the launcher\'s report on the clipboard and says so', async () => {
    const p = await openPage(browser, ui, { vdhDiagnostico: report });
    try {
      await p.page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(ui.url).origin });
      await p.page.click('#l-diag');
      await p.page.waitForFunction(() => !document.getElementById('hint').hidden);
      assert.equal(await p.page.evaluate(() => navigator.clipboard.readText()), report);
      assert.equal(await p.text('#hint'), 'Diagnóstico copiado. Cole na sua mensagem ao pedir ajuda (Discord ou site).');
      assert.equal(await p.page.locator('#diag').isHidden(), true);
    } finally {
      await p.close();
    }
  });

  test('without the clipboard, shows the report selected for Ctrl+C', async () => {
    const p = await openPage(browser, ui, { vdhDiagnostico: report });
    try {
      await p.page.evaluate(() => {
        navigator.clipboard.writeText = () => Promise.reject(new Error('negado'));
      });
      await p.page.click('#l-diag');
      await p.page.waitForFunction(() => !document.getElementById('diag').hidden);
      const shown = await p.page.evaluate(() => {
        const t = document.getElementById('diag-text');
        return { value: t.value, focused: document.activeElement === t, selected: [t.selectionStart, t.selectionEnd] };
      });
      assert.deepEqual(shown, { value: report, focused: true, selected: [0, report.length] });
      assert.equal(await p.text('#hint'), 'Não foi possível copiar sozinho: o diagnóstico está selecionado abaixo. Copie com Ctrl+C.');
      await p.page.click('#diag-close');
      assert.equal(await p.page.locator('#diag').isHidden(), true);
      assert.equal(await p.page.evaluate(() => document.activeElement.id), 'l-diag');
    } finally {
      await p.close();
    }
  });
});

// The longest messages the launcher writes on the stage line, as it writes them.
const longMessages = [
  ['onDone', false, 'Não foi possível falar com o servidor de atualizações. Verifique sua internet ou tente mais tarde.'],
  ['onDone', false, 'A lista de atualizações do servidor não tem a assinatura da equipe do Q4 Vordhelm e foi recusada por segurança. Nada foi baixado nem alterado. Tente mais tarde e, se continuar, avise a equipe do servidor.'],
  ['onDone', false, 'A lista de atualizações do servidor está vencida ou é mais antiga que a que você já recebeu e foi recusada por segurança. Nada foi baixado nem alterado. Tente mais tarde e, se continuar, avise a equipe do servidor.'],
  ['onInstallError', 'Espaço insuficiente em C:\\: são necessários cerca de 8.6 GB livres e há 1 MB. Libere espaço ou escolha outra pasta.'],
  ['onInstallError', 'Download pausado. O que já foi baixado fica guardado: clique em Instalar client para continuar de onde parou.'],
];

describe('messages are never cut', () => {
  for (const [width, height] of [[1100, 660], [800, 600]]) {
    test(`every long message is whole and inside the window at ${width}×${height}`, async () => {
      const p = await openPage(browser, ui);
      try {
        await p.page.setViewportSize({ width, height });
        // The install offer is the fullest the page gets: the footer grows above its buttons.
        await p.raise('onNeedClient', { disponivel: true, antigo: true, pasta: 'C:\\Q4 Vord Helm', tamanho: 3 * 2 ** 30, extraido: 7 * 2 ** 30 });
        for (const [event, ...args] of longMessages) {
          await p.raise(event, ...args);
          const text = args[args.length - 1];
          const seen = await p.page.evaluate(() => {
            const s = document.getElementById('stage');
            const r = s.getBoundingClientRect();
            const inner = document.createRange();
            inner.selectNodeContents(s);
            const t = inner.getBoundingClientRect();
            const buttons = ['b-play', 'b-check'].map(id => document.getElementById(id).getBoundingClientRect());
            return {
              text: s.textContent, clippedX: s.scrollWidth > s.clientWidth, clippedY: s.scrollHeight > s.clientHeight,
              inside: r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight &&
                t.right <= innerWidth && t.bottom <= innerHeight,
              textInBox: t.left >= r.left - 1 && t.right <= r.right + 1 && t.top >= r.top - 1 && t.bottom <= r.bottom + 1,
              buttonsInside: buttons.every(b => b.bottom <= innerHeight && b.right <= innerWidth),
              page: [document.documentElement.scrollWidth <= innerWidth, document.documentElement.scrollHeight <= innerHeight],
              overflow: getComputedStyle(s).textOverflow,
            };
          });
          assert.deepEqual(seen, {
            text, clippedX: false, clippedY: false, inside: true, textInBox: true, buttonsInside: true,
            page: [true, true], overflow: 'clip',
          }, `${width}×${height}: ${text}`);
        }
      } finally {
        await p.close();
      }
    });
  }
});

describe('Configurações', () => {
  const config = { limiteKbps: 2048, downloads: 8, pasta: 'C:\\Jogos\\Q4' };

  test('shows the saved values as a player reads them and saves what the player typed', async () => {
    const p = await openPage(browser, ui, { vdhConfig: config, vdhSalvarConfig: '', vdhAbrirPasta: '' });
    try {
      await p.page.click('#l-config');
      await p.page.waitForFunction(() => !document.getElementById('settings').hidden);
      const shown = await p.page.evaluate(() => ['s-cap', 's-unit', 's-downloads', 's-folder'].map(id => document.getElementById(id).value));
      assert.deepEqual(shown, ['2', '1024', '8', 'C:\\Jogos\\Q4'], '2048 KiB/s reads as 2 MB/s');
      assert.equal(await focused(p.page), 's-cap');
      await p.page.click('#s-open');
      assert.deepEqual(await p.calls('vdhAbrirPasta'), [[]]);
      await p.page.fill('#s-cap', '1,5');
      await p.page.fill('#s-downloads', '3');
      await p.page.click('#s-save');
      await p.page.waitForFunction(() => document.getElementById('settings').hidden);
      assert.deepEqual(await p.calls('vdhSalvarConfig'), [['1536', '3']]);
      assert.equal(await p.text('#hint'), 'Configurações salvas. Valem a partir da próxima vez que o launcher abrir.');
      assert.equal(await focused(p.page), 'l-config');
    } finally {
      await p.close();
    }
  });

  test('a value the launcher refuses keeps the panel open with its message', async () => {
    const why = 'Downloads simultâneos precisa ser um número de 1 a 16.';
    const p = await openPage(browser, ui, { vdhConfig: { ...config, limiteKbps: 300 }, vdhSalvarConfig: why });
    try {
      await p.page.click('#l-config');
      await p.page.waitForFunction(() => !document.getElementById('settings').hidden);
      assert.deepEqual(await p.page.evaluate(() => [document.getElementById('s-cap').value, document.getElementById('s-unit').value]), ['300', '1']);
      await p.page.fill('#s-downloads', '40');
      await p.page.click('#s-save');
      await p.page.waitForFunction(() => !document.getElementById('s-error').hidden);
      assert.equal(await p.text('#s-error'), why);
      assert.equal(await p.page.locator('#settings').isVisible(), true);
    } finally {
      await p.close();
    }
  });
});
