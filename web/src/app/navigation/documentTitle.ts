// The window title: "Tarvel", with the unread inbox count in front while the badge is on.

import { useEffect } from "react";

import { useSidebarCounts } from "../../mail";
import { useSettings } from "../../settings/SettingsStore";

export const APP_TITLE = "Tarvel";

export function documentTitle(unreadBadge: boolean, unread: number): string {
  return unreadBadge && unread > 0 ? `(${unread}) ${APP_TITLE}` : APP_TITLE;
}

export function useDocumentTitle(): void {
  const badge = useSettings((s) => s.notifications.unreadBadge);
  const unread = useSidebarCounts().inbox;
  const title = documentTitle(badge, unread);
  useEffect(() => {
    document.title = title;
  }, [title]);
}
