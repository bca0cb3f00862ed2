import "./toast.css";

import { useEffect, useState } from "react";

import { useT } from "../i18n";
import { runToastAction, type Toast, useToastStore } from "./ToastStore";
import { toastView } from "./toastView";

const REDRAW_MS = 100;
const RING_RADIUS = 9;
const RING_LENGTH = 2 * Math.PI * RING_RADIUS;

/** The clock of the stack: ticks every 100 ms while anything is shown, idle otherwise. A stale
 * value is harmless: a toast pushed after it counts as just created. */
function useNow(active: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!active) return;
    const timer = setInterval(() => setNow(Date.now()), REDRAW_MS);
    return () => clearInterval(timer);
  }, [active]);
  return now;
}

function CountdownRing({ seconds, progress }: { seconds: number; progress: number }) {
  return (
    <span className="toast__ring" aria-hidden="true">
      <svg viewBox="0 0 24 24" width="24" height="24">
        <circle className="toast__ring-track" cx="12" cy="12" r={RING_RADIUS} />
        <circle
          className="toast__ring-value"
          cx="12"
          cy="12"
          r={RING_RADIUS}
          strokeDasharray={RING_LENGTH}
          strokeDashoffset={RING_LENGTH * progress}
        />
      </svg>
      <span className="toast__ring-number">{seconds}</span>
    </span>
  );
}

function ToastCard({ toast, now }: { toast: Toast; now: number }) {
  const t = useT();
  const view = toastView(toast, now);
  return (
    <div className="toast" role="status" data-toast-id={toast.id}>
      <div className="toast__body">
        {view.countdown !== null && (
          <CountdownRing seconds={view.countdown} progress={view.progress} />
        )}
        <span className="toast__message">{view.message}</span>
        {toast.undo && (
          <button type="button" className="toast__action" onClick={() => runToastAction(toast)}>
            {toast.actionLabel ?? t("toast.undo")}
          </button>
        )}
      </div>
      <div className="toast__progress" aria-hidden="true">
        <div
          className="toast__progress-bar"
          style={{ transform: `scaleX(${1 - view.progress})` }}
        />
      </div>
    </div>
  );
}

export function ToastStack() {
  const items = useToastStore((state) => state.toasts);
  const now = useNow(items.length > 0);
  return (
    <div className="toast-stack" aria-live="polite">
      {items.map((toast) => (
        <ToastCard key={toast.id} toast={toast} now={now} />
      ))}
    </div>
  );
}
