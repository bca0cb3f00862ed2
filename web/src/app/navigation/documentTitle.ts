// The window title: "Tarvel", with the unread inbox count in front while the badge is on.

import { useEffect } from "react";

export const APP_TITLE = "Tarvel";

export function documentTitle(unreadBadge: boolean, unread: number): string {
  return unreadBadge && unread > 0 ? `(${unread}) ${APP_TITLE}` : APP_TITLE;
}

/**
 * Seam for the inbox: the number of unread inbox threads (latest status "unread", looking up the
 * latest message where a thread lacks one). No inbox exists yet, so nothing is unread.
 */
export function useUnreadInboxCount(): number {
  return 0;
}

/** Seam for the settings record: `notifications.unreadBadge`, on by default. */
export function useUnreadBadgeSetting(): boolean {
  return true;
}

export function useDocumentTitle(): void {
  const badge = useUnreadBadgeSetting();
  const unread = useUnreadInboxCount();
  const title = documentTitle(badge, unread);
  useEffect(() => {
    document.title = title;
  }, [title]);
}
