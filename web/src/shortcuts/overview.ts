// Whether the shortcut overview shows; toggled by "?" and closed by Escape or its button.

import { create } from "zustand";

export const useShortcutOverview = create<{ open: boolean }>(() => ({ open: false }));

export function toggleShortcutOverview(): void {
  useShortcutOverview.setState((state) => ({ open: !state.open }));
}

export function closeShortcutOverview(): void {
  useShortcutOverview.setState({ open: false });
}
