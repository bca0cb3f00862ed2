// One manager receives every key press of the window and hands it to the registered action it
// belongs to, by a stack of scopes: the same key can act differently in the inbox, a thread, the
// composer or the palette. The rules (notation, sequences, "#" on every layout, which scopes
// listen while typing) are the engine's; this holds the registrations, the stack and the buffer.

import { call, type KeyPress } from "../engine";
import { shortcutAction } from "./actions";
import type { Overrides } from "./store";

export interface HandlerContext {
  event: KeyboardEvent;
  /** The focus is in a text field: a handler that should leave the key to it returns false. */
  typing: boolean;
}
/** Returning false says the key was not handled: it then keeps its normal effect. */
export type Handler = (context: HandlerContext) => boolean | void;

export interface Registration {
  id: string;
  scope: string;
  /** The default bindings; the table's when absent. */
  keys?: readonly string[];
  handler: Handler;
}

interface Registered extends Registration {
  token: string;
  defaults: readonly string[];
}

export interface ManagerOptions {
  now?: () => number;
  warn?: (message: string) => void;
}

const NOT_TEXT = new Set([
  "button",
  "checkbox",
  "color",
  "file",
  "image",
  "radio",
  "range",
  "reset",
  "submit",
]);

/** The focus is in a text field, a text area, a selection list or editable text. */
export function isTyping(target: EventTarget | null): boolean {
  if (typeof HTMLElement === "undefined" || !(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  if (target instanceof HTMLInputElement) return !NOT_TEXT.has(target.type);
  return target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement;
}

export class ShortcutManager {
  private readonly stack: string[] = ["global"];
  private registered: Registered[] = [];
  private overrides: Overrides = {};
  private buffer: KeyPress[] = [];
  private nextToken = 0;
  private readonly now: () => number;
  private readonly warn: (message: string) => void;

  constructor(options: ManagerOptions = {}) {
    this.now = options.now ?? (() => Date.now());
    this.warn = options.warn ?? ((message) => console.warn(message));
  }

  /** Adds an action (the user's override for its id applies); answers its removal. */
  register(registration: Registration): () => void {
    const defaults = registration.keys ?? shortcutAction(registration.id)?.keys ?? [];
    const entry: Registered = { ...registration, defaults, token: String(this.nextToken++) };
    this.registered = [...this.registered, entry];
    this.reportConflicts(entry);
    return () => {
      this.registered = this.registered.filter((r) => r !== entry);
    };
  }

  /** Puts a scope on top of the stack; answers the removal of its last occurrence. */
  pushScope(name: string): () => void {
    this.stack.push(name);
    return () => {
      const at = this.stack.lastIndexOf(name);
      if (at > 0) this.stack.splice(at, 1);
    };
  }

  scopes(): readonly string[] {
    return [...this.stack];
  }

  /** The user's bindings by action id; a changed one takes effect at once. */
  setOverrides(overrides: Overrides): void {
    const changed = this.registered.filter(
      (r) => JSON.stringify(overrides[r.id]) !== JSON.stringify(this.overrides[r.id]),
    );
    this.overrides = overrides;
    for (const entry of changed) this.reportConflicts(entry);
  }

  /** The bindings an action answers to now. */
  keysOf(id: string): readonly string[] {
    const entry = this.registered.find((r) => r.id === id);
    return this.overrides[id] ?? entry?.defaults ?? shortcutAction(id)?.keys ?? [];
  }

  /** Dispatches one key press; true when an action handled it (its default is then stopped). */
  handle(event: KeyboardEvent): boolean {
    const typing = isTyping(event.target);
    const match = call("shortcuts.match", {
      actions: this.registered.map((r) => ({
        id: r.token,
        scope: r.scope,
        keys: [...(this.overrides[r.id] ?? r.defaults)],
      })),
      scopes: [...this.stack],
      buffer: this.buffer,
      event: {
        key: event.key,
        ctrl: event.ctrlKey,
        alt: event.altKey,
        shift: event.shiftKey,
        meta: event.metaKey,
        typing,
        at: this.now(),
      },
    });
    this.buffer = match.buffer;
    const winner = this.registered.find((r) => r.token === match.action);
    if (!winner) return false;
    if (winner.handler({ event, typing }) === false) return false;
    event.preventDefault();
    event.stopPropagation();
    return true;
  }

  private reportConflicts(entry: Registered): void {
    const prefix = `[shortcuts] Conflict: ${entry.id} en `;
    const sameScope = this.registered.filter((r) => r.scope === entry.scope && r !== entry);
    const warnings = call("shortcuts.conflicts", {
      actions: [...sameScope, entry].map((r) => ({
        id: r.id,
        scope: r.scope,
        keys: [...(this.overrides[r.id] ?? r.defaults)],
      })),
    });
    for (const warning of warnings) if (warning.startsWith(prefix)) this.warn(warning);
  }
}
