// How a toast looks at a given moment: remaining time, progress and the live countdown text.
// Pure, so the stack can redraw it every 100 ms from the clock alone.

import type { Toast } from "./ToastStore";

export interface ToastView {
  message: string;
  remainingMs: number;
  /** 0..1, share of the lifetime that has passed. */
  progress: number;
  /** Whole seconds left for a countdown toast, else null. */
  countdown: number | null;
}

// "over", spaces, a whole number, optional spaces, and an "s" that ends the word.
const COUNTDOWN_PHRASE = /\bover\s+\d+\s*s\b/i;

export function toastView(
  toast: Pick<Toast, "message" | "durationMs" | "createdAt">,
  now: number,
): ToastView {
  const elapsed = Math.max(0, now - toast.createdAt);
  const remainingMs = Math.max(0, toast.durationMs - elapsed);
  const progress = toast.durationMs <= 0 ? 1 : Math.min(1, elapsed / toast.durationMs);
  if (toast.durationMs >= 1000 && COUNTDOWN_PHRASE.test(toast.message)) {
    const seconds = Math.ceil(remainingMs / 1000);
    return {
      message: toast.message.replace(COUNTDOWN_PHRASE, `over ${seconds}s`),
      remainingMs,
      progress,
      countdown: seconds,
    };
  }
  return { message: toast.message, remainingMs, progress, countdown: null };
}
