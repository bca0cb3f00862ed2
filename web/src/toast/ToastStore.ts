// Transient notices. Each toast removes itself `durationMs` after it was pushed; the stack only
// draws them. Newest last, no limit.

import { create } from "zustand";

import { call, randomBase36 } from "../engine";

export interface Toast {
  id: string;
  /** Milliseconds since the epoch. */
  createdAt: number;
  message: string;
  durationMs: number;
  /** Label of the action button; shown as "Ongedaan maken" when absent. */
  actionLabel?: string;
  /** Run when the action button is pressed; the toast is dismissed right after. */
  undo?: () => void;
}

export type NewToast = Omit<Toast, "id" | "createdAt">;

interface ToastState {
  toasts: Toast[];
  push: (toast: NewToast) => string;
  dismiss: (id: string) => void;
}

const RANDOM_LENGTH = 6;

const timers = new Map<string, ReturnType<typeof setTimeout>>();

export const useToastStore = create<ToastState>()((set, get) => ({
  toasts: [],
  push: (toast) => {
    const createdAt = Date.now();
    const id = call("ids.make", {
      prefix: "toast",
      ms: createdAt,
      random: randomBase36(RANDOM_LENGTH),
    });
    set((state) => ({ toasts: [...state.toasts, { ...toast, id, createdAt }] }));
    timers.set(
      id,
      setTimeout(() => get().dismiss(id), Math.max(0, toast.durationMs)),
    );
    return id;
  },
  dismiss: (id) => {
    const timer = timers.get(id);
    if (timer !== undefined) clearTimeout(timer);
    timers.delete(id);
    set((state) => ({ toasts: state.toasts.filter((t) => t.id !== id) }));
  },
}));

/** Store operations for code outside React (stores, background tasks). */
export const toasts = {
  push: (toast: NewToast): string => useToastStore.getState().push(toast),
  dismiss: (id: string): void => useToastStore.getState().dismiss(id),
};

/** Runs the toast's action and dismisses it; a failing action still removes the toast. */
export function runToastAction(toast: Toast): void {
  try {
    toast.undo?.();
  } finally {
    useToastStore.getState().dismiss(toast.id);
  }
}
