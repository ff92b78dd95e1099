// A stand-in for the desktop shell's bridge: records every call and answers from a table.
import type { OpenDialogOptions, SaveDialogOptions, ShellBridge } from '../../src/services/ipc/bridge';

export interface Call {
  command: string;
  args: Record<string, unknown>;
}

type Answer = (args: Record<string, unknown>) => unknown;

export class FakeBridge implements ShellBridge {
  calls: Call[] = [];
  openDialogs: Readonly<OpenDialogOptions>[] = [];
  saveDialogs: Readonly<SaveDialogOptions>[] = [];
  openChoice: string | string[] | null = null;
  saveChoice: string | null = null;
  private answers = new Map<string, Answer>();
  private listeners = new Map<string, ((payload: unknown) => void)[]>();

  /** Answers `command` with the value `answer` gives; a thrown value becomes a rejection. */
  on(command: string, answer: Answer): this {
    this.answers.set(command, answer);
    return this;
  }

  async invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ command, args });
    const answer = this.answers.get(command);
    if (!answer) throw `unknown command: ${command}`;
    return answer(args);
  }

  async openDialog(options: Readonly<OpenDialogOptions>) {
    this.openDialogs.push(options);
    return this.openChoice;
  }

  async saveDialog(options: Readonly<SaveDialogOptions>) {
    this.saveDialogs.push(options);
    return this.saveChoice;
  }

  async listen(event: string, handler: (payload: unknown) => void) {
    const list = this.listeners.get(event) ?? [];
    list.push(handler);
    this.listeners.set(event, list);
    return () => this.listeners.set(event, (this.listeners.get(event) ?? []).filter((h) => h !== handler));
  }

  emit(event: string, payload: unknown): void {
    for (const handler of this.listeners.get(event) ?? []) handler(payload);
  }

  commands(): string[] {
    return this.calls.map((call) => call.command);
  }
}
