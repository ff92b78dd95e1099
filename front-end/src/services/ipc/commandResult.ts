// The answer of every command wrapper: success with data, or failure with a text to show.
import { invokeCommand } from './invoke';

export interface CommandResult<T = unknown> {
  success: boolean;
  data?: T;
  error?: string;
  timestamp: Date;
}

/** The error of a file dialog closed without a choice; callers never show it. */
export const cancelledText = 'Operação cancelada';

const consolePrefix = '[Desktop shell IPC]';

export function cancelled<T>(): CommandResult<T> {
  return { success: false, error: cancelledText, timestamp: new Date() };
}

/** The thrown value's own message when it has one, else the value as text. */
export function errorText(thrown: unknown): string {
  if (thrown instanceof Error && thrown.message) return thrown.message;
  if (typeof thrown === 'object' && thrown !== null && 'message' in thrown) {
    const message = (thrown as { message: unknown }).message;
    if (typeof message === 'string' && message) return message;
  }
  return String(thrown);
}

/** Leaves out the arguments that have no value. */
function withoutMissing(args: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(args).filter(([, value]) => value !== undefined));
}

/** Sends a command and turns its answer or rejection into a result; never throws. */
export async function runCommand<T>(
  command: string,
  args: Record<string, unknown> = {},
  answers: 'value' | 'nothing' = 'value',
): Promise<CommandResult<T>> {
  try {
    const data = await invokeCommand<T>(command, withoutMissing(args));
    return answers === 'value' ? { success: true, data, timestamp: new Date() } : { success: true, timestamp: new Date() };
  } catch (thrown) {
    console.error(consolePrefix, thrown);
    return { success: false, error: errorText(thrown), timestamp: new Date() };
  }
}

/** Runs `body`, catching anything it throws into a failed result. */
export async function guarded<T>(body: () => Promise<CommandResult<T>>): Promise<CommandResult<T>> {
  try {
    return await body();
  } catch (thrown) {
    console.error(consolePrefix, thrown);
    return { success: false, error: errorText(thrown), timestamp: new Date() };
  }
}
