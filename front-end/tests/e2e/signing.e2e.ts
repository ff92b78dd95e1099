// The sign dialog through both methods against the real back-end, a SoftHSM2 card and a stand-in of the
// mobile-key service; the signed files then open with their verdicts in the signatures panel.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { loopbackHostBuilt } from './support/loopbackHost';
import { noticesShown, openByDialog, sessionPerTest, type Session } from './support/session';
import { writeSheetSetDwfx } from './support/sheetSet';
import { SignStandIns, signStandInsBuilt, tampered } from './support/signStandIns';

let standIns: SignStandIns;
let session: Session;
let page: Page;

const dialog = () => page.getByRole('dialog', { name: 'Assinatura Digital' });
const button = (name: string) => dialog().getByRole('button', { name, exact: true });

const open = (path: string) => openByDialog(session, path);

async function openSignDialog(): Promise<void> {
  await page.getByRole('button', { name: 'Assinar', exact: true }).click();
  await dialog().waitFor();
}

async function pressEscapeAndExpectClosed(): Promise<void> {
  await page.keyboard.press('Escape');
  await dialog().waitFor({ state: 'detached' });
}

/** The badges of the signatures panel for the file, opened afresh. */
async function verdicts(path: string): Promise<string[]> {
  await open(path);
  await page.getByRole('button', { name: 'Assinaturas', exact: true }).click();
  const badges = page.locator('.signatures-panel .badge');
  const empty = page.locator('.signatures-panel').getByText('Sem assinaturas digitais neste documento.');
  await expect.poll(async () => (await badges.count()) + (await empty.count())).toBeGreaterThan(0);
  const found = (await badges.allTextContents()).map((text) => text.trim());
  await page.getByRole('button', { name: 'Folhas', exact: true }).click();
  return found;
}

describe.skipIf(!loopbackHostBuilt() || !signStandInsBuilt())('sign dialog', () => {
  beforeAll(async () => {
    standIns = await SignStandIns.start();
  });

  afterAll(async () => {
    await standIns?.stop();
  });

  sessionPerTest({
    host: () => ({ env: standIns.hostEnv }),
    started: (started) => {
      session = started;
      page = started.page;
    },
  });

  beforeEach(async () => {
    await open(writeSheetSetDwfx(join(session.files, 'planta.dwfx'), [{ name: 'Planta', words: 'planta do piso' }]));
  });

  it('signs with the card after a wrong PIN, and the signed file verifies valid', async () => {
    const output = join(session.files, 'assinado-cc.dwfx');
    await openSignDialog();
    await dialog().getByText('Cartão detectado').waitFor();
    // Three certificates on the card: the qualified one is shown first and marked in the selector.
    const selector = dialog().getByLabel('Certificado');
    expect(await selector.locator('option').count()).toBe(3);
    expect(await selector.locator('option:checked').textContent()).toBe('Ana Cartão ✓');
    await expect.poll(() => dialog().locator('dd').first().textContent()).toBe('Ana Cartão');
    expect(await dialog().getByText('Certificado qualificado').count()).toBe(1);
    await pressEscapeAndExpectClosed();

    await openSignDialog();
    const pin = dialog().getByLabel('PIN de Assinatura');
    await pin.fill('123');
    expect(await button('Assinar Documento').isDisabled()).toBe(true);
    await pin.press('Enter');
    await dialog().getByText('Introduza o PIN (mínimo 4 dígitos)').waitFor();
    expect(await pin.getAttribute('autocomplete')).toBe('off');

    await pin.fill('9999');
    await session.host.scriptDialogs(output);
    await button('Assinar Documento').click();
    await dialog().getByText('PIN inválido ou incorreto').waitFor();
    expect(existsSync(output)).toBe(false);
    await pressEscapeAndExpectClosed();

    await openSignDialog();
    await dialog().getByLabel('PIN de Assinatura').fill(standIns.peers.pin);
    await dialog().getByLabel(/Razão/).fill('Aprovado');
    await session.host.scriptDialogs(output);
    await button('Assinar Documento').click();
    await dialog().getByText('Documento assinado com sucesso').waitFor();
    expect(await dialog().getByText('assinado-cc.dwfx').count()).toBe(1);
    expect((await noticesShown(page)).filter((n) => n.type === 'success' && n.message.includes('assinado-cc.dwfx'))).toHaveLength(1);
    expect(await page.getByRole('button', { name: 'Assinaturas', exact: true }).getAttribute('aria-pressed')).toBe('false');
    await pressEscapeAndExpectClosed();

    expect(await verdicts(output)).toEqual(['Válida']);
    expect(await verdicts(tampered(output, join(session.files, 'alterado.dwfx')))).toEqual(['Inválida']);
    expect(await verdicts(join(session.files, 'planta.dwfx'))).toEqual([]);
  });

  it('signs with the mobile key through the code, counting down the resend', async () => {
    const output = join(session.files, 'assinado-cmd.dwfx');
    await openSignDialog();
    await button('Chave Móvel Digital').click();
    await dialog().getByLabel('Número de telemóvel').fill('+351 912345678');
    await dialog().getByLabel('PIN da Chave Móvel Digital').fill('4321');
    await dialog().locator('#sign-app-id').fill('app-e2e');
    await dialog().getByLabel('Ambiente de teste (staging)').check();
    await pressEscapeAndExpectClosed();

    // The phone and the application id are offered again; the PIN is not.
    await openSignDialog();
    expect(await dialog().getByLabel('Número de telemóvel').inputValue()).toBe('+351 912345678');
    expect(await dialog().getByLabel('PIN da Chave Móvel Digital').inputValue()).toBe('');
    await dialog().getByLabel('PIN da Chave Móvel Digital').fill('4321');
    await session.host.scriptDialogs(output);
    await button('Assinar Documento').click();
    await dialog().getByText('OTP enviado por SMS para +351 912345678').waitFor();
    const resend = dialog().getByRole('button', { name: /Reenviar/ });
    expect(await resend.textContent()).toMatch(/Reenviar em (30|29)s/);
    expect(await resend.isDisabled()).toBe(true);
    await dialog().getByRole('button', { name: /Reenviar em 2[0-8]s/ }).waitFor();

    const code = dialog().getByLabel('Código OTP (6 dígitos)');
    await code.fill('12345');
    expect(await button('Confirmar assinatura').isDisabled()).toBe(true);
    await code.press('Enter');
    expect(await dialog().getByText('OTP enviado por SMS').count()).toBe(1);
    await code.fill('000000');
    await button('Confirmar assinatura').click();
    await dialog().getByText('Erro CMD: Invalid OTP').waitFor();
    expect(existsSync(output)).toBe(false);
    await pressEscapeAndExpectClosed();

    await openSignDialog();
    await dialog().getByLabel('PIN da Chave Móvel Digital').fill('4321');
    await session.host.scriptDialogs(output);
    await button('Assinar Documento').click();
    await dialog().getByLabel('Código OTP (6 dígitos)').fill(standIns.peers.otp);
    await pressEscapeAndExpectClosed();
    expect(existsSync(output)).toBe(false);

    await openSignDialog();
    await dialog().getByLabel('PIN da Chave Móvel Digital').fill('4321');
    await session.host.scriptDialogs(output);
    await button('Assinar Documento').click();
    await dialog().getByLabel('Código OTP (6 dígitos)').fill(standIns.peers.otp);
    await button('Confirmar assinatura').click();
    await dialog().getByText('Documento assinado com sucesso').waitFor();
    await dialog().getByText('Assinado por: Ana Cartão').waitFor();
    await pressEscapeAndExpectClosed();
    expect(await verdicts(output)).toEqual(['Válida']);
  });
});
