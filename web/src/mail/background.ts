// The mail work that runs while the main window shows: the service session follows the active
// mailbox, the mailbox's changes refresh the lists (in every view, so the sidebar counts and the
// window title follow new mail in Settings too), the folders are warmed up and the labels follow
// the service's categories.

import { useMailboxSwitch } from "./backend/mailboxSwitch";
import { useMailChanges } from "./queries/hooks";
import { useWarmUp } from "./queries/warmUp";
import { useLabelSync } from "./stores/labelSync";

export function useMailBackground(): void {
  useMailboxSwitch();
  useMailChanges();
  useWarmUp();
  useLabelSync();
}
