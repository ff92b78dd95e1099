// How long ago a recent file was opened, in the welcome screen's fixed Portuguese words.

function twoDigits(n: number): string {
  return String(n).padStart(2, '0');
}

export function timeSinceOpened(openedAt: string, now: Date = new Date()): string {
  const opened = new Date(openedAt);
  const elapsedMs = now.getTime() - opened.getTime();
  if (!Number.isFinite(elapsedMs)) return '';
  const minutes = Math.floor(elapsedMs / 60_000);
  const hours = Math.floor(minutes / 60);
  const days = Math.floor(hours / 24);
  if (minutes < 1) return 'Agora';
  if (minutes < 60) return `${minutes} min atrás`;
  if (hours < 24) return `${hours}h atrás`;
  if (days === 1) return 'Ontem';
  if (days < 7) return `${days} dias atrás`;
  return `${twoDigits(opened.getDate())}/${twoDigits(opened.getMonth() + 1)}/${opened.getFullYear()}`;
}
