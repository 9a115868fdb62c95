// The install panel: the offer in folder mode and browser mode, the install itself, pausing,
// failures, the end of the install and the folder picker.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { serveUi, launchBrowser, openPage, probe, initInfo } from './harness.mjs';

let ui, browser;
before(async () => {
  ui = await serveUi();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  ui?.close();
});

const GiB = 1024 ** 3;
const panel = ['install', 'i-title', 'i-text', 'i-folder', 'i-dir', 'i-pick', 'i-note', 'i-go', 'stage', 'b-check', 'b-play', 'b-cancel', 'bar'];

const NEW = 'Você ainda não tem o client do Q4 Vord Helm. O launcher baixa e instala para você';
const OLD = 'O servidor agora usa um client novo. O client que está nesta pasta (com a pasta system) não funciona mais: é preciso baixar o client novo';
const OLD_END = '. Ele é instalado numa pasta separada e o antigo não é alterado.';
const RESUME = 'Se a internet cair ou você fechar o launcher, o download continua de onde parou na próxima vez. Depois de instalado, o launcher mantém o client atualizado sozinho.';
const NOT_YET = 'O download do client ainda não foi liberado no site. Tente de novo mais tarde.';
const BROWSER_NEW = 'Você ainda não tem o client do Q4 Vord Helm. Clique no botão abaixo para baixar o client completo';
const BROWSER_OLD = 'O servidor agora usa um client novo. O client desta pasta (com a pasta system antiga) não funciona mais. Clique no botão abaixo para baixar o client completo';
const BROWSER_NOTE = 'Depois do download, extraia o arquivo numa pasta nova (ex.: C:\\Q4 Vord Helm, nunca em Arquivos de Programas) e abra o Vordhelm-Launcher.exe que está dentro dela. A partir daí ele mantém o client atualizado sozinho.';
const PAGE = 'https://q4.example/download';

describe('the offer', () => {
  const cases = [
    // name, onNeedClient argument, explanation, note, install button text, enabled, folder row shown
    ['package with both sizes', { disponivel: true, antigo: false, pasta: 'C:\\Q4', tamanho: 3.2 * GiB, extraido: 6 * GiB },
      NEW + ' (download de cerca de 3,2 GB; ocupa cerca de 6,0 GB instalado).', RESUME, 'Instalar client', true, true],
    ['package, unpacked size 0', { disponivel: true, antigo: false, pasta: 'C:\\Q4', tamanho: 700 * 1024 * 1024, extraido: 0 },
      NEW + ' (download de cerca de 700,0 MB).', RESUME, 'Instalar client', true, true],
    ['old client, no size', { disponivel: true, antigo: true, pasta: 'C:\\Q4' },
      OLD + OLD_END, RESUME, 'Instalar client', true, true],
    ['old client, size 0', { disponivel: true, antigo: true, pasta: 'C:\\Q4', tamanho: 0, extraido: 5 },
      OLD + OLD_END, RESUME, 'Instalar client', true, true],
    ['not released yet', { disponivel: false, antigo: false, pasta: 'C:\\Q4' },
      NEW + '.', NOT_YET, 'Instalar client', false, true],
    ['browser page with size', { disponivel: true, antigo: false, pasta: 'C:\\Q4', pagina: PAGE, tamanho: 2 * GiB },
      BROWSER_NEW + ' (download de cerca de 2,0 GB) pelo navegador.', BROWSER_NOTE, 'Baixar o client', true, false],
    ['browser page, old client, no size', { disponivel: true, antigo: true, pasta: 'C:\\Q4', pagina: PAGE },
      BROWSER_OLD + ' pelo navegador.', BROWSER_NOTE, 'Baixar o client', true, false],
  ];
  test('panel texts, button and folder row for each kind of offer', async () => {
    const p = await openPage(browser, ui);
    try {
      for (const [name, info, text, note, go, enabled, folder] of cases) {
        await p.raise('onNeedClient', info);
        const s = await probe(p.page, panel);
        assert.deepEqual(
          [name, s['i-text'].text, s['i-note'].text, s['i-go'].text, !s['i-go'].disabled, !s['i-folder'].hidden],
          [name, text, note, go, enabled, folder]);
        assert.deepEqual([s.install.hidden, s.stage.text, s.stage.cls, s['b-play'].disabled, s['b-check'].disabled],
          [false, 'Instale o client para jogar.', 'stage err', true, false], name);
        if (name === 'package with both sizes') await p.shot('needs-client-folder');
        if (name === 'browser page with size') await p.shot('needs-client-browser');
      }
    } finally {
      await p.close();
    }
  });

  test('the folder field is filled only while empty, so a second offer keeps what the player typed', async () => {
    const p = await openPage(browser, ui, { vdhInit: initInfo({ clientOk: true }) });
    try {
      const offer = { disponivel: true, antigo: false, pasta: 'C:\\Q4 Vord Helm', tamanho: GiB, extraido: GiB };
      await p.raise('onNeedClient', offer);
      assert.equal(await p.page.inputValue('#i-dir'), 'C:\\Q4 Vord Helm');
      await p.page.fill('#i-dir', 'E:\\Meus Jogos\\Q4');
      await p.raise('onNeedClient', { ...offer, pasta: 'C:\\Outra' });
      assert.equal(await p.page.inputValue('#i-dir'), 'E:\\Meus Jogos\\Q4');
      await p.page.fill('#i-dir', '');
      await p.raise('onNeedClient', { disponivel: false, antigo: false });
      assert.equal(await p.page.inputValue('#i-dir'), '');
      await p.raise('onNeedClient', offer);
      assert.equal(await p.page.inputValue('#i-dir'), 'C:\\Q4 Vord Helm');
    } finally {
      await p.close();
    }
  });

  test('after browser mode, an offer without a page brings the folder row back and installs through the launcher', async () => {
    const p = await openPage(browser, ui);
    try {
      await p.raise('onNeedClient', { disponivel: true, antigo: false, pasta: 'C:\\Q4', pagina: PAGE });
      await p.page.click('#i-go');
      let s = await probe(p.page, panel);
      assert.deepEqual(await p.calls('vdhOpen'), [[PAGE]]);
      assert.deepEqual(await p.calls('vdhInstalar'), []);
      assert.deepEqual([s.stage.text, s.stage.cls, s['b-cancel'].hidden, s['i-go'].disabled],
        ['O download abriu no navegador. Depois de extrair, abra o launcher de dentro da pasta nova.', 'stage ok', true, false]);

      await p.raise('onNeedClient', { disponivel: true, antigo: false, pasta: 'C:\\Q4', tamanho: GiB, extraido: GiB });
      s = await probe(p.page, panel);
      assert.deepEqual([s['i-folder'].hidden, s['i-go'].text], [false, 'Instalar client']);
      await p.page.click('#i-go');
      assert.deepEqual(await p.calls('vdhInstalar'), [['C:\\Q4']]);
      assert.deepEqual(await p.calls('vdhOpen'), [[PAGE]]);
    } finally {
      await p.close();
    }
  });
});

describe('installing', () => {
  const offer = { disponivel: true, antigo: false, pasta: 'C:\\Q4 Vord Helm', tamanho: 3 * GiB, extraido: 5 * GiB };

  async function startInstall(p) {
    await p.raise('onNeedClient', offer);
    await p.page.fill('#i-dir', 'D:\\Q4 Vord Helm');
    await p.raise('onProgress', 1, 2);
    await p.page.click('#i-go');
  }

  test('the install button locks the install controls and offers Pausar download; progress and pause follow', async () => {
    const p = await openPage(browser, ui);
    try {
      await startInstall(p);
      let s = await probe(p.page, panel);
      assert.deepEqual(await p.calls('vdhInstalar'), [['D:\\Q4 Vord Helm']]);
      assert.deepEqual([s.stage.text, s.stage.cls, s.bar.width], ['Preparando a instalação…', 'stage', '0%']);
      assert.deepEqual(
        [s['i-go'].disabled, s['i-pick'].disabled, s['i-dir'].disabled, s['b-cancel'].hidden, s['b-cancel'].disabled, s['b-check'].hidden, s['b-play'].disabled],
        [true, true, true, false, false, true, true]);

      await p.raise('onInstall', 'baixando', 1.2 * GiB, 3 * GiB, 8 * 1024 * 1024);
      await p.shot('installing');
      await p.page.click('#b-cancel');
      s = await probe(p.page, panel);
      assert.equal(s['b-cancel'].disabled, true);
      assert.deepEqual(await p.calls('vdhCancelar'), [[]]);

      await p.raise('onInstallError', 'Download pausado. Clique em Instalar client para continuar.');
      s = await probe(p.page, panel);
      assert.deepEqual([s.stage.text, s.stage.cls], ['Download pausado. Clique em Instalar client para continuar.', 'stage err']);
      assert.deepEqual(
        [s['i-go'].disabled, s['i-pick'].disabled, s['i-dir'].disabled, s['b-cancel'].hidden, s['b-check'].hidden, s['b-check'].disabled, s['b-play'].disabled],
        [false, false, false, true, false, false, true]);
      assert.equal(s.install.hidden, false);
    } finally {
      await p.close();
    }
  });

  test('a refused install (message from vdhInstalar) returns to the offer with the message as an error', async () => {
    const p = await openPage(browser, ui, { vdhInstalar: 'Não há espaço livre suficiente em D:\\ (faltam 2,0 GB).' });
    try {
      await startInstall(p);
      await p.page.waitForFunction(() => !document.getElementById('i-go').disabled);
      const s = await probe(p.page, panel);
      assert.deepEqual([s.stage.text, s.stage.cls], ['Não há espaço livre suficiente em D:\\ (faltam 2,0 GB).', 'stage err']);
      assert.deepEqual([s['i-pick'].disabled, s['i-dir'].disabled, s['b-cancel'].hidden, s['b-check'].hidden, s['b-play'].disabled],
        [false, false, true, false, true]);
    } finally {
      await p.close();
    }
  });

  test('installed: panel hidden, message in the ok colour, flags from the new info, then the next run enables Jogar', async () => {
    const p = await openPage(browser, ui, { vdhInit: initInfo({ clientOk: false, idiomas: false }) });
    try {
      await startInstall(p);
      await p.raise('onInstalled', 'Client instalado em D:\\Q4 Vord Helm.', initInfo({ idiomas: true, idioma: 'en' }));
      let s = await probe(p.page, [...panel, 'flags', 'f-en']);
      assert.deepEqual([s.install.hidden, s.stage.text, s.stage.cls], [true, 'Client instalado em D:\\Q4 Vord Helm.', 'stage ok']);
      assert.deepEqual([s.flags.hidden, s['f-en'].pressed], [false, 'true']);
      assert.deepEqual([s['b-check'].hidden, s['b-check'].disabled, s['b-cancel'].hidden, s['b-play'].disabled], [false, true, true, true]);
      await p.raise('onDone', true, 'Client atualizado.');
      s = await probe(p.page, panel);
      assert.deepEqual([s['b-check'].disabled, s['b-play'].disabled], [false, false]);
    } finally {
      await p.close();
    }
  });
});

describe('folder picker', () => {
  test('Alterar… waits for onFolder; an empty answer keeps the field, a folder replaces it', async () => {
    const p = await openPage(browser, ui);
    try {
      await p.raise('onNeedClient', { disponivel: true, antigo: false, pasta: 'C:\\Q4', tamanho: GiB, extraido: GiB });
      await p.page.click('#i-pick');
      assert.equal((await probe(p.page, ['i-pick']))['i-pick'].disabled, true);
      assert.deepEqual(await p.calls('vdhEscolherPasta'), [[]]);
      await p.raise('onFolder', '');
      let s = await probe(p.page, ['i-pick', 'i-dir']);
      assert.deepEqual([s['i-pick'].disabled, s['i-dir'].value], [false, 'C:\\Q4']);
      await p.page.click('#i-pick');
      await p.raise('onFolder', 'E:\\Jogos\\Q4 Vord Helm');
      s = await probe(p.page, ['i-pick', 'i-dir']);
      assert.deepEqual([s['i-pick'].disabled, s['i-dir'].value], [false, 'E:\\Jogos\\Q4 Vord Helm']);
    } finally {
      await p.close();
    }
  });

  test('a folder chosen after the install began does not unlock or change the install controls', async () => {
    const p = await openPage(browser, ui);
    try {
      await p.raise('onNeedClient', { disponivel: true, antigo: false, pasta: 'C:\\Q4', tamanho: GiB, extraido: GiB });
      await p.page.click('#i-pick');
      await p.page.evaluate(() => document.getElementById('i-go').click());
      await p.raise('onFolder', 'E:\\Outra');
      const s = await probe(p.page, ['i-pick', 'i-dir', 'i-go']);
      assert.deepEqual([s['i-pick'].disabled, s['i-dir'].disabled, s['i-go'].disabled, s['i-dir'].value], [true, true, true, 'C:\\Q4']);
    } finally {
      await p.close();
    }
  });
});
