// Undoing a thread action: the thread goes back to the folder the action found it in, and the
// automatic reminders that the move cancelled come back as they were. A failure reaches the
// caller, which keeps the entry and says so.

import { call, inboxRules, type Reminder } from "../../engine";
import { ThreadService } from "../services";
import { reminderRepo } from "../stores/reminders";
import { liftHold } from "./removalHold";
import { errorMessage } from "./runThreadAction";

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** A move back, asked again while Outlook says it is busy, as the action itself was. */
async function retriedWhileBusy(move: () => Promise<void>): Promise<void> {
  for (let attempt = 0; ; attempt++) {
    try {
      await move();
      return;
    } catch (error) {
      const text = errorMessage(error).trim();
      const busy = call("inbox.throttleMessage", { text }) !== null;
      if (!busy || attempt + 1 >= inboxRules.maxAttempts) throw error;
      await pause(call("inbox.retryDelay", { error: text, failed: attempt }));
    }
  }
}

const MOVES = {
  restore: (id: string) => ThreadService.restoreToInbox(id),
  archive: (id: string) => ThreadService.archive(id),
  trash: (id: string) => ThreadService.trash(id),
  spam: (id: string) => ThreadService.spam(id),
} as const;

/** The thread's automatic reminders a move would cancel, as they are now. */
export function activeAutoReminders(threadId: string): Reminder[] {
  return reminderRepo
    .forTarget("thread", threadId)
    .filter((r) => r.source === "auto" && (r.state === "pending" || r.state === "returned"));
}

/** Puts each reminder that was cancelled since back in the state it had. */
export function bringBackReminders(before: readonly Reminder[]): void {
  for (const earlier of before) {
    const now = reminderRepo.get(earlier.id);
    if (!now || (now.state !== "cancelled-user" && now.state !== "cancelled-deleted")) continue;
    reminderRepo.upsert(
      call("reminders.transition", { reminder: now, to: earlier.state, now: Date.now() }),
    );
  }
}

/** Moves the thread back to `fromFolder` and restores the reminders the action cancelled. */
export async function moveBack(
  threadId: string,
  fromFolder: string,
  reminders: readonly Reminder[],
): Promise<void> {
  liftHold([threadId]);
  for (const move of call("inbox.undoPlan", { from: fromFolder })) {
    await retriedWhileBusy(() => MOVES[move](threadId));
  }
  bringBackReminders(reminders);
}
