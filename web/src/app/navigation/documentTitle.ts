// The window title: "Tarvel", with the unread inbox count in front while the badge is on.

import { useEffect } from "react";

import { useSettings } from "../../settings/SettingsStore";

export const APP_TITLE = "Tarvel";

export function documentTitle(unreadBadge: boolean, unread: number): string {
  return unreadBadge && unread > 0 ? `(${unread}) ${APP_TITLE}` : APP_TITLE;
}

/** Unread inbox threads: none while no inbox is loaded. */
function useUnreadInboxCount(): number {
  return 0;
}

export function useDocumentTitle(): void {
  const badge = useSettings((s) => s.notifications.unreadBadge);
  const unread = useUnreadInboxCount();
  const title = documentTitle(badge, unread);
  useEffect(() => {
    document.title = title;
  }, [title]);
}
