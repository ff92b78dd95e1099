// One verdict for a signed document, the worst of its signatures: the signatures panel's header, the
// status bar's badge and the open notice all follow it, for Valid, Invalid, Indeterminate and a check
// that failed. The packages are signed here with the SoftHSM2 card through the sign dialog.
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { loopbackHostBuilt } from './support/loopbackHost';
import { noticesShown, openByDialog, sessionPerTest, type Notice, type Session } from './support/session';
import { writeSheetSetDwfx } from './support/sheetSet';
import { SignStandIns, signStandInsBuilt, tampered } from './support/signStandIns';

let standIns: SignStandIns;
let session: Session;
let page: Page;

const dialog = () => page.getByRole('dialog', { name: 'Assinatura Digital' });

/** Signs the open document with the card into the session's folder; answers the signed file. */
async function signWithCard(name: string): Promise<string> {
  const output = join(session.files, name);
  await page.getByRole('button', { name: 'Assinar', exact: true }).click();
  await dialog().getByLabel('PIN de Assinatura').fill(standIns.peers.pin);
  await session.host.scriptDialogs(output);
  await dialog().getByRole('button', { name: 'Assinar Documento', exact: true }).click();
  await dialog().getByText('Documento assinado com sucesso').waitFor();
  await page.keyboard.press('Escape');
  await dialog().waitFor({ state: 'detached' });
  return output;
}

interface Shown {
  panel: string | null;
  statusBar: string | null;
  badges: string[];
  notice: Notice;
}

/** Opens the file and reads what the window says of its signatures. */
async function shownFor(path: string): Promise<Shown> {
  const before = (await noticesShown(page)).length;
  await openByDialog(session, path);
  const notice = (await noticesShown(page)).slice(before).find((n) => n.title === 'Ficheiro aberto')!;
  await page.getByRole('button', { name: 'Assinaturas', exact: true }).click();
  await page.locator('.signatures-panel .badge').first().waitFor();
  const shown = {
    panel: await page.locator('.signatures-panel .verdict').getAttribute('data-verdict'),
    statusBar: await page.locator('[data-status="signatures"] .badge').getAttribute('data-verdict'),
    badges: (await page.locator('.signatures-panel .badge').allTextContents()).map((text) => text.trim()),
    notice,
  };
  await page.getByRole('button', { name: 'Folhas', exact: true }).click();
  return shown;
}

function startOn(trustAnchors: boolean): void {
  sessionPerTest({
    host: () => {
      const env = { ...standIns.hostEnv };
      if (!trustAnchors) delete env.TAVRO_TRUST_ANCHORS;
      return { env };
    },
    started: (started) => {
      session = started;
      page = started.page;
    },
  });
}

async function openPlan(): Promise<void> {
  await openByDialog(session, writeSheetSetDwfx(join(session.files, 'planta.dwfx'), [{ name: 'Planta', words: 'planta do piso' }]));
}

describe.skipIf(!loopbackHostBuilt() || !signStandInsBuilt())('signature verdicts', () => {
  beforeAll(async () => {
    standIns = await SignStandIns.start();
  });

  afterAll(async () => {
    await standIns?.stop();
  });

  describe('with the test root trusted', () => {
    startOn(true);

    it('a valid package is green everywhere, a tampered one red everywhere', async () => {
      await openPlan();
      const signed = await signWithCard('assinado.dwfx');

      const valid = await shownFor(signed);
      expect(valid).toMatchObject({ panel: 'valid', statusBar: 'valid', badges: ['Válida'] });
      expect(valid.notice.type).toBe('success');

      const invalid = await shownFor(tampered(signed, join(session.files, 'alterado.dwfx')));
      expect(invalid).toMatchObject({ panel: 'invalid', statusBar: 'invalid', badges: ['Inválida'] });
      expect(invalid.notice).toMatchObject({ type: 'error', message: expect.stringContaining('assinatura inválida') });
    });

    it('a verification that fails is shown as an error, never as a neutral "Não verificada"', async () => {
      await openPlan();
      const signed = await signWithCard('assinado.dwfx');
      const failure = 'Erro de I/O: o ficheiro mudou desde que foi aberto; abra-o de novo para o verificar';
      await page.route('**/__ipc/verify_signatures', (route) => route.fulfill({ status: 400, contentType: 'text/plain', body: failure }));

      const failed = await shownFor(signed);
      expect(failed).toMatchObject({ panel: 'unverified', statusBar: 'unverified', badges: ['Verificação falhou'] });
      expect(failed.notice).toMatchObject({ type: 'warning', message: expect.stringContaining('não foi possível verificar') });
      await page.getByRole('button', { name: 'Assinaturas', exact: true }).click();
      expect(await page.locator('.signatures-panel [role="alert"]').textContent()).toContain(failure);
    });
  });

  describe('without the test root trusted', () => {
    startOn(false);

    it('a signature whose chain ends at an unknown root is amber everywhere', async () => {
      await openPlan();
      const signed = await signWithCard('assinado.dwfx');
      const indeterminate = await shownFor(signed);
      expect(indeterminate).toMatchObject({ panel: 'unverified', statusBar: 'unverified', badges: ['Não verificada'] });
      expect(indeterminate.notice).toMatchObject({ type: 'warning', message: expect.stringContaining('assinatura não verificada') });
    });
  });
});
