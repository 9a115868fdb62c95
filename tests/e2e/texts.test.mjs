// Size and time texts, and the stage line and progress bar as the update run and the
// install drive them.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { serveUi, launchBrowser, openPage, probe } from './harness.mjs';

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

const KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB;

describe('byte counts and durations as text', () => {
  const fmtCases = [
    [0, '1 KB'],
    [511, '1 KB'],
    [1536, '2 KB'],
    [2560, '3 KB'], // 2.5 KiB: halves round up
    [MiB - 1, '1024 KB'],
    [MiB, '1,0 MB'],
    [1.25 * MiB, '1,3 MB'],
    [117.7 * MiB, '117,7 MB'],
    [GiB - 1, '1024,0 MB'],
    [GiB, '1,0 GB'],
    [1.5 * GiB, '1,5 GB'],
    [1.25 * GiB, '1,3 GB'],
    [12.34 * GiB, '12,3 GB'],
  ];
  test('fmt', async () => {
    const got = await p.page.evaluate(ns => ns.map(n => fmt(n)), fmtCases.map(c => c[0]));
    assert.deepEqual(got.map((g, i) => [fmtCases[i][0], g]), fmtCases);
  });

  const durCases = [
    [0, '1 s'],
    [0.4, '1 s'],
    [42.5, '43 s'],
    [89.4, '89 s'],
    [89.5, '90 s'],
    [90, '2 min'],
    [149, '2 min'],
    [150, '3 min'],
    [5399, '90 min'],
    [5400, '1,5 h'],
    [5580, '1,6 h'],
    [36000, '10,0 h'],
  ];
  test('dur', async () => {
    const got = await p.page.evaluate(ss => ss.map(s => dur(s)), durCases.map(c => c[0]));
    assert.deepEqual(got.map((g, i) => [durCases[i][0], g]), durCases);
  });
});

describe('stage line and bar during an update run', () => {
  test('onCheck counts files and moves the bar', async () => {
    for (const [i, n, width] of [[3, 4, '75%'], [4, 4, '100%'], [0, 0, '0%']]) {
      await p.raise('onCheck', i, n, 'system/q4.exe');
      const s = await probe(p.page, ['stage', 'bar']);
      assert.equal(s.stage.text, `Verificando arquivos: ${i} de ${n}`);
      assert.equal(s.stage.cls, 'stage');
      assert.equal(s.bar.width, width);
    }
  });

  const progressCases = [
    // stage text before, its class, then the stage text after one onProgress(2 KiB, 4 KiB)
    ['Baixando arquivos', 'stage', 'Baixando arquivos (2 KB de 4 KB)'],
    ['Baixando arquivos (1 KB de 9 KB)', 'stage', 'Baixando arquivos (2 KB de 4 KB)'],
    ['Baixando (parte 2) de novo', 'stage', 'Baixando (parte 2) de novo (2 KB de 4 KB)'],
    ['Baixando (parte 2) agora (1 KB de 9 KB)', 'stage', 'Baixando (2 KB de 4 KB)'],
    ['Falhou (rede)', 'stage err', 'Falhou (2 KB de 4 KB)'],
  ];
  test('onProgress replaces the size note at the end and keeps the class', async () => {
    for (const [before, cls, after] of progressCases) {
      await p.page.evaluate(([t, c]) => setStage(t, c.split(' ')[1]), [before, cls]);
      await p.raise('onProgress', 2 * KiB, 4 * KiB);
      const s = await probe(p.page, ['stage', 'bar']);
      assert.deepEqual([before, s.stage.cls, s.stage.text, s.bar.width], [before, cls, after, '50%']);
    }
  });

  test('repeated onProgress leaves exactly one size note', async () => {
    await p.raise('onStage', 'Baixando 3 arquivos');
    for (let done = 0; done <= 3 * MiB; done += MiB / 2) await p.raise('onProgress', done, 3 * MiB);
    assert.equal(await p.text('#stage'), 'Baixando 3 arquivos (3,0 MB de 3,0 MB)');
  });

  test('files under way at once: shown from two, gone with fewer and when the run ends', async () => {
    const steps = [
      // event and its arguments, then the note's text ('' when hidden)
      [['onProgress', KiB, 4 * KiB, 4], '4 arquivos ao mesmo tempo'],
      [['onProgress', 2 * KiB, 4 * KiB, 2], '2 arquivos ao mesmo tempo'],
      [['onProgress', 3 * KiB, 4 * KiB], ''],
      [['onProgress', 3 * KiB, 4 * KiB, 3], '3 arquivos ao mesmo tempo'],
      [['onDone', true, 'Atualização concluída: 3 arquivo(s) atualizados.'], ''],
    ];
    await p.raise('onStage', 'Baixando 1 de 3: a.u');
    for (const [[name, ...args], note] of steps) {
      await p.raise(name, ...args);
      const s = await probe(p.page, ['em-curso']);
      assert.deepEqual([s['em-curso'].hidden, s['em-curso'].text], [note === '', note], name + args);
    }
    assert.equal(await p.text('#stage'), 'Atualização concluída: 3 arquivo(s) atualizados.');
  });

  test('bytes spared by patching: a line of its own that onDone keeps and a new check clears', async () => {
    const steps = [
      [['onStage', 'Baixando 1 de 1: Maps/Grande.map'], ''],
      [['onSaved', 1023 * MiB], 'Economia de 1023,0 MB: só as partes alteradas são baixadas.'],
      [['onProgress', MiB, 2 * MiB], 'Economia de 1023,0 MB: só as partes alteradas são baixadas.'],
      [['onSaved', 0], ''],
      [['onSaved', 3 * 1024 * MiB], 'Economia de 3,0 GB: só as partes alteradas são baixadas.'],
      [['onDone', true, 'Atualização concluída: 1 arquivo(s) atualizados.'], 'Economia de 3,0 GB: só as partes alteradas são baixadas.'],
      [['onCheck', 1, 9], ''],
    ];
    for (const [[name, ...args], line] of steps) {
      await p.raise(name, ...args);
      const s = await probe(p.page, ['saved']);
      assert.deepEqual([s.saved.hidden, s.saved.text], [line === '', line], name + args);
    }
    await p.raise('onDone', true, 'Atualização concluída: 1 arquivo(s) atualizados.');
    assert.equal(await p.text('#stage'), 'Atualização concluída: 1 arquivo(s) atualizados.');
  });

  test('onProgress bar: full when the total is unknown, never past the end', async () => {
    for (const [done, total, width] of [[5, 0, '100%'], [9 * KiB, 3 * KiB, '100%'], [KiB, 4 * KiB, '25%']]) {
      await p.raise('onProgress', done, total);
      assert.equal((await probe(p.page, ['bar'])).bar.width, width, `${done}/${total}`);
    }
  });
});

describe('stage line during the install', () => {
  const cases = [
    ['baixando', 768 * MiB, GiB, 10 * MiB, 'Baixando o client: 768,0 MB de 1,0 GB (10,0 MB/s, faltam ~26 s)', '75%'],
    ['baixando', 0, 2 * GiB, 256 * KiB, 'Baixando o client: 1 KB de 2,0 GB (256 KB/s, faltam ~2,3 h)', '0%'],
    ['baixando', 100 * MiB, 200 * MiB, 0, 'Baixando o client: 100,0 MB de 200,0 MB', '50%'],
    ['conferindo', 3 * MiB, 4 * MiB, 9 * MiB, 'Conferindo o que já foi baixado: 3,0 MB de 4,0 MB', '75%'],
    ['extraindo', 2 * GiB, GiB, 0, 'Instalando o client: 2,0 GB de 1,0 GB', '100%'],
    ['copiando', 0, 0, 0, 'Instalando o client: 1 KB de 1 KB', '0%'],
  ];
  test('onInstall texts per phase, with speed and time left while downloading', async () => {
    for (const [fase, done, total, bps, text, width] of cases) {
      await p.page.evaluate(() => setStage('x', 'err'));
      await p.raise('onInstall', fase, done, total, bps);
      const s = await probe(p.page, ['stage', 'bar']);
      assert.deepEqual([fase, s.stage.text, s.stage.cls, s.bar.width], [fase, text, 'stage', width]);
    }
  });
});
