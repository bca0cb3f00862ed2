// One thread action against the mailbox, retried while Outlook says it is busy: the first busy
// answer shows one notice and keeps the lists quiet, each retry waits what the service names
// (or a growing, capped pause). Any other failure ends the action and brings the thread back.

import { call, inboxRules } from "../../engine";
import type { ListRefresh } from "./refresh";
import { settleHold } from "./removalHold";
import { showNotice } from "./toast";

export interface ThreadActionOptions<T> {
  /** Words of the background notice: "Wordt op de achtergrond <label> — …". */
  backgroundLabel?: string;
  onSuccess?: (result: T) => void;
  onFailure?: (error: unknown) => void;
  maxAttempts?: number;
}

export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : "";
}

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export async function runThreadAction<T>(
  refresh: ListRefresh,
  threadId: string,
  operation: () => Promise<T>,
  options: ThreadActionOptions<T> = {},
): Promise<T> {
  const { backgroundLabel = "verwerken", maxAttempts = inboxRules.maxAttempts } = options;
  let noticeShown = false;
  for (let attempt = 0; ; attempt++) {
    try {
      const result = await operation();
      refresh.extendAfterActivity();
      settleHold(threadId);
      options.onSuccess?.(result);
      return result;
    } catch (error) {
      const text = errorMessage(error).trim();
      const busy = call("inbox.throttleMessage", { text }) !== null;
      if (busy && attempt + 1 < maxAttempts) {
        if (!noticeShown) {
          noticeShown = true;
          const notice = call("inbox.notice", { kind: "throttled", label: backgroundLabel });
          showNotice(notice);
        }
        refresh.openQuiet(inboxRules.throttleQuietMs);
        await pause(call("inbox.retryDelay", { error: text, failed: attempt }));
        continue;
      }
      refresh.abort([threadId]);
      options.onFailure?.(error);
      throw error;
    }
  }
}
