// Wiring in one step: the window's key presses go to the manager, the stored overrides follow
// the store, and a screen hands over the handlers of the table's actions it owns.

import { SHORTCUT_ACTIONS } from "./actions";
import { type Handler, ShortcutManager } from "./manager";
import { shortcutsStore } from "./store";

/** The window's one manager. */
export const shortcutManager = new ShortcutManager();

/** Listens to the window's key presses and keeps the overrides current; answers the undoing. */
export function installShortcuts(target: Window = window, manager = shortcutManager): () => void {
  const store = shortcutsStore();
  manager.setOverrides(store.getState().overrides);
  const unsubscribe = store.subscribe((state) => manager.setOverrides(state.overrides));
  const onKeyDown = (event: KeyboardEvent) => {
    manager.handle(event);
  };
  target.addEventListener("keydown", onKeyDown);
  return () => {
    target.removeEventListener("keydown", onKeyDown);
    unsubscribe();
  };
}

/** Registers each table action that has a handler here, in table order; answers their removal. */
export function registerActions(
  handlers: Partial<Record<string, Handler>>,
  manager = shortcutManager,
): () => void {
  const removals = SHORTCUT_ACTIONS.flatMap((action) => {
    const handler = handlers[action.id];
    return handler ? [manager.register({ id: action.id, scope: action.scope, handler })] : [];
  });
  return () => {
    for (const remove of removals) remove();
  };
}
