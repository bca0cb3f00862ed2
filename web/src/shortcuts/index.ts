// Keyboard shortcuts: the action table, the scope-stacked dispatcher, the stored rebindings, the
// overview ("?") and the settings editor.

export {
  type Group,
  GROUPS,
  labelKey,
  type Scope,
  SHORTCUT_ACTIONS,
  type ShortcutAction,
  shortcutAction,
} from "./actions";
export { installShortcuts, registerActions, shortcutManager } from "./install";
export {
  type Handler,
  type HandlerContext,
  isTyping,
  type Registration,
  ShortcutManager,
} from "./manager";
export { closeShortcutOverview, toggleShortcutOverview, useShortcutOverview } from "./overview";
export { rebind, type RebindResult, recordBinding } from "./rebind";
export { ShortcutEditor } from "./ShortcutEditor";
export { ShortcutOverview } from "./ShortcutOverview";
export { type Overrides, shortcutsStore, useShortcuts } from "./store";
