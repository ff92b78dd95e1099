// Toasts: every flow reports its outcome here; the notification stack shows them.
import { writable, type Readable } from 'svelte/store';

export type NotificationType = 'info' | 'success' | 'warning' | 'error';

export interface Notification {
  id: string;
  type: NotificationType;
  title: string;
  message?: string;
  /** Milliseconds; 0 or less keeps it until closed. */
  duration: number;
}

export const defaultNotificationMs = 4000;

/** One window's list of notifications and the operations on it. */
export function createNotificationCenter() {
  const list = writable<Notification[]>([]);
  let counter = 0;

  function dismissNotification(id: string): void {
    list.update((items) => items.filter((n) => n.id !== id));
  }

  function notify(type: NotificationType, title: string, message?: string, duration = defaultNotificationMs): string {
    const id = `notification-${counter++}`;
    list.update((items) => [...items, { id, type, title, message, duration }]);
    if (duration > 0) setTimeout(() => dismissNotification(id), duration);
    return id;
  }

  const shortcut = (type: NotificationType) => (title: string, message?: string, duration?: number) =>
    notify(type, title, message, duration);

  return {
    notifications: { subscribe: list.subscribe } as Readable<Notification[]>,
    notify,
    dismissNotification,
    toast: {
      info: shortcut('info'),
      success: shortcut('success'),
      warning: shortcut('warning'),
      error: shortcut('error'),
    },
  };
}

const windowCenter = createNotificationCenter();

export const notifications = windowCenter.notifications;
export const notify = windowCenter.notify;
export const dismissNotification = windowCenter.dismissNotification;
export const toast = windowCenter.toast;
