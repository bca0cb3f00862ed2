// Work that runs while the shell is shown: each task starts here and is stopped when the shell
// goes away (for example on sign-out).

import { useEffect } from "react";

type Stop = () => void;
export type BackgroundTask = () => Stop | undefined;

/**
 * Starting point of the folder prefetch: the first page of inbox, sent, drafts, archive, trash
 * and spam (and the Outlook sub-folders) for the active account, 3000 ms after the start, two at a
 * time. It waits for the thread lists; until then there is nothing to prefetch.
 */
export const folderPrefetch: BackgroundTask = () => undefined;

/**
 * The other tasks the shell starts, in order: the keyboard dispatcher, aligning the service session
 * with the active mailbox, the folder prefetch, the reminder loop with the sent-mail scan and
 * reply detection, notifications and sounds, the reminder recovery notice, and the contact
 * backfill. Each screen area adds its task here.
 */
export const backgroundTasks: BackgroundTask[] = [folderPrefetch];

export function useBackgroundTasks(): void {
  useEffect(() => {
    const stops = backgroundTasks.map((start) => start());
    return () => {
      for (const stop of stops) stop?.();
    };
  }, []);
}
