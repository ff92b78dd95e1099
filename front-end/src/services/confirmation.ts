// One question at a time put to the user before something is lost; the dialog in the page layout shows it.
import { get, writable } from 'svelte/store';

export interface ConfirmationRequest {
  title: string;
  message: string;
  confirmLabel: string;
}

interface PendingConfirmation extends ConfirmationRequest {
  answer: (confirmed: boolean) => void;
}

export const pendingConfirmation = writable<PendingConfirmation | null>(null);

/** Asks the question; answers true when the user confirms. A question asked while one is shown is refused. */
export function askConfirmation(request: ConfirmationRequest): Promise<boolean> {
  if (get(pendingConfirmation) !== null) return Promise.resolve(false);
  return new Promise((resolve) => {
    pendingConfirmation.set({
      ...request,
      answer: (confirmed) => {
        pendingConfirmation.set(null);
        resolve(confirmed);
      },
    });
  });
}
