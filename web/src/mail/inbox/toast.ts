// Shows an engine notice.

import type { InboxNotice } from "../../engine";
import { toasts } from "../../toast/ToastStore";

export function showNotice(notice: InboxNotice): void {
  toasts.push({ message: notice.text, durationMs: notice.durationMs });
}
