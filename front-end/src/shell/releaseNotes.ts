// Release notes written in Markdown, shown as plain lines.

const RULE = /^-{3,}$/;
const HEADING = /^#{1,6}\s*/;
const QUOTE = /^>\s*/;
const BULLET = /^[-*]\s+/;
const BOLD = /\*\*(.+?)\*\*/g;
const CODE = /`([^`]*)`/g;
const LINK = /\[([^\]]*)\]\([^)]*\)/g;

export function simplifyReleaseNotes(notes: string | null | undefined): string {
  if (!notes) return '';
  const lines: string[] = [];
  for (const raw of notes.split('\n')) {
    const trimmed = raw.trim();
    if (trimmed === '' || RULE.test(trimmed)) continue;
    const line = trimmed
      .replace(HEADING, '')
      .replace(QUOTE, '')
      .replace(BULLET, '• ')
      .replace(BOLD, '$1')
      .replace(CODE, '$1')
      .replace(LINK, '$1')
      .trim();
    if (line !== '') lines.push(line);
  }
  return lines.join('\n');
}
