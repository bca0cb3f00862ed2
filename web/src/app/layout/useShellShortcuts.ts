// The window's keys: every key press goes to the one shortcut manager, the inbox scope is on the
// stack while the main window shows, and the global actions (navigation, undo, the overview, the
// search field) are registered here. The list and the reading pane register their own.

import { useEffect } from "react";

import { undoLast, useTriage } from "../../mail";
import {
  installShortcuts,
  registerActions,
  shortcutManager,
  toggleShortcutOverview,
} from "../../shortcuts";
import { ui, useUiStore, type View } from "../navigation/UiStore";

/** Up to this many screen refreshes are waited for the search field to appear. */
const SEARCH_FIELD_TRIES = 8;

export function focusSearchField(tries = SEARCH_FIELD_TRIES): void {
  const field = document.querySelector<HTMLInputElement>('[role="search"] input[type="search"]');
  if (field) {
    field.focus();
    field.select();
  } else if (tries > 0) {
    requestAnimationFrame(() => focusSearchField(tries - 1));
  }
}

function go(view: View, split?: string): () => void {
  return () => {
    ui().setActiveView(view);
    if (split !== undefined) ui().setActiveSplit(split);
  };
}

export function useShellShortcuts(view: View, folder: string): void {
  const selectedThreadId = useUiStore((s) => s.selectedThreadId);
  const onSelect = useUiStore((s) => s.selectThread);
  const ctx = useTriage({ view, folder, selectedThreadId, onSelect });
  useEffect(() => {
    const uninstall = installShortcuts();
    const popInbox = shortcutManager.pushScope("inbox");
    return () => {
      popInbox();
      uninstall();
    };
  }, []);
  useEffect(
    () =>
      registerActions({
        "ask-ai.open": go("ask-ai"),
        "cheatsheet.toggle": () => toggleShortcutOverview(),
        "global.search": () => {
          if (ui().activeView !== "inbox") ui().setActiveView("inbox");
          focusSearchField();
        },
        "global.undo": () => void undoLast(ctx),
        "nav.inbox": go("inbox", "split-important"),
        "nav.other": go("inbox", "split-other"),
        "nav.vip": go("inbox", "split-vip"),
        "nav.reminders": go("reminders"),
        "nav.done": go("archive"),
      }),
    [ctx],
  );
}
