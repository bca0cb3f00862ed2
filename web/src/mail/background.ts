// The mail work that runs while the main window shows: the service session follows the active
// mailbox, the folders are warmed up and the labels follow the service's categories.

import { useMailboxSwitch } from "./backend/mailboxSwitch";
import { useWarmUp } from "./queries/warmUp";
import { useLabelSync } from "./stores/labelSync";

export function useMailBackground(): void {
  useMailboxSwitch();
  useWarmUp();
  useLabelSync();
}
