// Drives the real front-end against the real back-end through the loopback test host in Debian's
// headless Chromium: the page loads, calls go through the page's IPC bridge with the invoke key, a
// scripted open dialog answers the fixture, and open_file opens it.
// Usage: node shell_loopback_playwright.mjs <loopback host> <fixture.dwfx> <front-end dir>
// Exits 77 (skipped) when playwright-core or Chromium is not installed; under .ci/run (TAVRO_CI set)
// that is a failure instead.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createInterface } from 'node:readline';
import { resolve } from 'node:path';
import assert from 'node:assert/strict';

const [hostPath, fixture, frontEndDir] = process.argv.slice(2);
// TAVRO_CHROMIUM, as for the front-end's end-to-end tests.
const chromiumPath = process.env.TAVRO_CHROMIUM || '/usr/bin/chromium';
const underCi = Boolean(process.env.TAVRO_CI) && process.env.TAVRO_CI !== '0';

function skip(reason) {
  console.log(underCi ? `failed: ${reason} (required under .ci/run)` : `skipped: ${reason}`);
  process.exit(underCi ? 1 : 77);
}

let chromium;
try {
  ({ chromium } = createRequire(resolve(frontEndDir, 'package.json'))('playwright-core'));
} catch {
  skip('playwright-core is not installed in the front-end');
}
if (!existsSync(chromiumPath)) skip(`no Chromium at ${chromiumPath}`);

const host = spawn(hostPath, [], { stdio: ['pipe', 'pipe', 'inherit'] });
const first = await new Promise((resolve, reject) => {
  createInterface({ input: host.stdout }).once('line', resolve);
  host.once('exit', (code) => reject(new Error(`loopback host ended with ${code}`)));
});
const { url, launch, control } = JSON.parse(first);

async function controlCall(command, body) {
  const response = await fetch(url + '__control/' + command, {
    method: body === undefined ? 'GET' : 'POST',
    headers: { 'X-Tavro-Control': control },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  assert.equal(response.status, 200, await response.clone().text());
  return response.json();
}

const results = { passed: 0, failed: 0 };
async function check(name, body) {
  try {
    await body();
    results.passed += 1;
    console.log(`ok - ${name}`);
  } catch (error) {
    results.failed += 1;
    console.log(`not ok - ${name}\n${error.stack || error}`);
  }
}

const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: ['--no-sandbox'] });
try {
  const page = await browser.newPage();
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  await page.goto(launch, { waitUntil: 'load' });
  await page.waitForFunction(() => typeof window.__TAVRO_IPC__?.invoke === 'function');

  await check('the page comes from the embedded assets', async () => {
    assert.equal(await page.title(), 'Zelbo Tavro 2D');
    const config = await page.evaluate(() => fetch('/config.json').then((r) => r.json()));
    assert.equal(typeof config, 'object');
  });

  await check('open_file opens the fixture chosen in the scripted dialog', async () => {
    await controlCall('dialog', { answers: [fixture] });
    const info = await page.evaluate(async () => {
      const ipc = window.__TAVRO_IPC__;
      const path = await ipc.invoke('dialog|open', {
        options: { multiple: false, filters: [{ name: 'Documentos suportados (DWF, DWFx, PDF)', extensions: ['dwf', 'dwfx', 'pdf'] }] },
      });
      const document = await ipc.invoke('open_file', { path });
      const names = await ipc.invoke('get_page_names', { docId: document.id });
      const geometry = await ipc.invoke('get_page_geometry_bin', { docId: document.id, pageIndex: 0, tolerance: 0.5 });
      const magic = String.fromCharCode(...new Uint8Array(geometry).slice(0, 4));
      return { document, names, magic, isBuffer: geometry instanceof ArrayBuffer };
    });
    assert.equal(info.document.page_count, 2);
    assert.equal(info.document.source_path, fixture);
    assert.match(info.document.id, /^[0-9a-f-]{36}$/);
    assert.equal(info.names.length, 2);
    assert.equal(info.isBuffer, true);
    assert.equal(info.magic, 'T2DG');
    const log = await controlCall('log');
    assert.equal(log.dialogs.length, 1);
    assert.deepEqual(log.dialogs[0].options.filters[0].extensions, ['dwf', 'dwfx', 'pdf']);
  });

  await check('calls without the invoke key are refused, and the bridge is not served again', async () => {
    const status = await page.evaluate(() =>
      fetch('/__ipc/get_page_names', { method: 'POST', body: '{"docId":"x"}' }).then((r) => r.status));
    assert.equal(status, 403);
    const bridge = await page.evaluate(() =>
      fetch(document.querySelector('script[src^="/__tavro/page.js"]').src).then((r) => r.status));
    assert.equal(bridge, 403);
    const error = await page.evaluate(() =>
      window.__TAVRO_IPC__.invoke('open_file', { path: '/no/such/file.dwfx' }).catch((e) => e));
    assert.equal(error, 'Ficheiro não encontrado: /no/such/file.dwfx');
  });

  await check('events from the shell reach the page', async () => {
    await page.evaluate(() => {
      window.__drops = [];
      return window.__TAVRO_IPC__.listen('drag-drop', (event) => window.__drops.push(event.payload));
    });
    await controlCall('emit', { event: 'drag-drop', payload: { paths: [fixture] } });
    await page.waitForFunction(() => window.__drops.length === 1);
    assert.deepEqual(await page.evaluate(() => window.__drops[0].paths), [fixture]);
  });

  await check('the page raised no uncaught error', async () => {
    assert.deepEqual(pageErrors, []);
  });
} finally {
  await browser.close();
  host.stdin.end();
  host.kill('SIGTERM');
}

console.log(`${results.passed} passed, ${results.failed} failed`);
process.exit(results.failed === 0 ? 0 : 1);
