// @vitest-environment jsdom
// The dispatcher driven by real key events, rebinding through the store, the stored record's
// migration, and the overview as drawn.

import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../engine/testing";
import { cleanup, render } from "../ui/renderForTest";
import { installShortcuts, registerActions } from "./install";
import { ShortcutManager } from "./manager";
import { toggleShortcutOverview } from "./overview";
import { rebind, recordBinding } from "./rebind";
import { ShortcutEditor } from "./ShortcutEditor";
import { ShortcutOverview } from "./ShortcutOverview";
import { resetShortcutsStoreForTest, shortcutsStore } from "./store";

beforeAll(initEngineForTests);

const uninstalls: (() => void)[] = [];

beforeEach(() => {
  localStorage.clear();
  resetShortcutsStoreForTest();
});
afterEach(() => {
  cleanup();
  for (const uninstall of uninstalls.splice(0)) uninstall();
});

interface Key {
  key: string;
  shift?: boolean;
  ctrl?: boolean;
  at?: number;
  /** The element the key is typed into; the page body when absent. */
  into?: "input" | "textarea";
}

/** A manager with the table's actions, each recording its id when it runs. */
function setup(scopes: string[] = ["inbox"]) {
  let now = 0;
  const fired: string[] = [];
  const manager = new ShortcutManager({ now: () => now, warn: () => undefined });
  const ids = ["palette.open", "cheatsheet.toggle", "nav.inbox", "nav.done", "mail.archive"];
  const handlers = Object.fromEntries(
    [...ids, "mail.trash", "compose.close"].map((id) => [id, () => void fired.push(id)]),
  );
  registerActions(
    {
      ...handlers,
      "mail.select-all": ({ typing }) => {
        if (typing) return false;
        fired.push("mail.select-all");
      },
    },
    manager,
  );
  for (const scope of scopes) manager.pushScope(scope);
  uninstalls.push(installShortcuts(window, manager));
  /** Types a key; answers whether an action took it (its default effect is then stopped). */
  const press = ({ key, shift = false, ctrl = false, at = now, into }: Key) => {
    now = at;
    const target = into ? document.body.appendChild(document.createElement(into)) : document.body;
    const event = new KeyboardEvent("keydown", {
      key,
      shiftKey: shift,
      ctrlKey: ctrl,
      bubbles: true,
      cancelable: true,
    });
    target.dispatchEvent(event);
    if (target !== document.body) target.remove();
    return event.defaultPrevented;
  };
  return { manager, fired, press };
}

describe("the dispatcher", () => {
  it.each<[string, Key[], string[], string[]]>([
    ["g then i within 1200 ms", [{ key: "g" }, { key: "i", at: 1100 }], ["inbox"], ["nav.inbox"]],
    ["g, a pause of 1.3 s, then i", [{ key: "g" }, { key: "i", at: 1300 }], ["inbox"], []],
    ["# as Shift+3 (US layout)", [{ key: "#", shift: true }], ["inbox"], ["mail.trash"]],
    ["# as its own key (UK layout)", [{ key: "#" }], ["inbox"], ["mail.trash"]],
    ["e typed in a text field", [{ key: "e", into: "input" }], ["inbox"], []],
    [
      "Escape in the composer",
      [{ key: "Escape", into: "textarea" }],
      ["inbox", "compose"],
      ["compose.close"],
    ],
    [
      "Ctrl+K in a text field",
      [{ key: "k", ctrl: true, into: "input" }],
      ["inbox"],
      ["palette.open"],
    ],
    ["? for the overview", [{ key: "?", shift: true }], ["inbox"], ["cheatsheet.toggle"]],
    ["inbox keys once the inbox scope is gone", [{ key: "e" }], [], []],
  ])("%s", (_name, keys, scopes, expected) => {
    const { fired, press } = setup(scopes);
    for (const key of keys) press(key);
    expect(fired).toEqual(expected);
  });

  it("leaves Ctrl+A to a text field when select-all declines", () => {
    const { fired, press } = setup();
    expect(press({ key: "a", ctrl: true, into: "input" })).toBe(false);
    expect(press({ key: "a", ctrl: true })).toBe(true);
    expect(fired).toEqual(["mail.select-all"]);
  });

  it("removes the last occurrence of a popped scope", () => {
    const manager = new ShortcutManager();
    const popInbox = manager.pushScope("inbox");
    manager.pushScope("compose");
    manager.pushScope("inbox");
    popInbox();
    expect(manager.scopes()).toEqual(["global", "inbox", "compose"]);
  });

  it("warns when two actions of one scope share a key", () => {
    const warn = vi.fn();
    const manager = new ShortcutManager({ warn });
    manager.register({ id: "mail.archive", scope: "inbox", handler: () => undefined });
    manager.register({ id: "my.archive", scope: "inbox", keys: ["E"], handler: () => undefined });
    expect(warn).toHaveBeenCalledWith(
      "[shortcuts] Conflict: my.archive en mail.archive delen sneltoets in scope inbox",
    );
  });
});

describe("rebinding", () => {
  it("makes a new key the only one and restores the default on reset", () => {
    const { fired, press } = setup();
    expect(rebind("mail.archive", "a")).toEqual({ ok: true });
    press({ key: "e" });
    press({ key: "a", at: 5000 });
    shortcutsStore().getState().clearOverride("mail.archive");
    press({ key: "e", at: 10000 });
    expect(fired).toEqual(["mail.archive", "mail.archive"]);
  });

  it("refuses a key another entry holds, naming it", () => {
    expect(rebind("mail.archive", "Shift+3")).toEqual({
      ok: false,
      binding: "Shift+3",
      label: "Verwijder (Trash)",
    });
    expect(shortcutsStore().getState().overrides).toEqual({});
  });

  it("keeps Shift in a recorded binding, so it fires only with Shift", () => {
    const { fired, press } = setup();
    const { binding } = recordBinding(new KeyboardEvent("keydown", { key: "A", shiftKey: true }));
    expect(binding).toBe("Shift+A");
    expect(rebind("mail.archive", binding!)).toEqual({ ok: true });
    press({ key: "a" });
    press({ key: "A", shift: true, at: 5000 });
    expect(fired).toEqual(["mail.archive"]);
  });

  it("moves version 1 overrides to the new ids", () => {
    localStorage.setItem(
      "tarvel-shortcuts",
      JSON.stringify({
        state: { overrides: { "goto.inbox": ["g g"], "global.escape": ["q"] } },
        version: 1,
      }),
    );
    expect(shortcutsStore().getState().overrides).toEqual({ "nav.inbox": ["g g"] });
    expect(JSON.parse(localStorage.getItem("tarvel-shortcuts")!)).toEqual({
      state: { overrides: { "nav.inbox": ["g g"] } },
      version: 2,
    });
  });
});

describe("the overview", () => {
  it("counts, marks overrides, filters and closes with Escape", () => {
    shortcutsStore().getState().setOverride("mail.archive", ["a"]);
    act(toggleShortcutOverview);
    const root = render(<ShortcutOverview />);
    const dialog = root.querySelector("[role=dialog]")!;
    expect(dialog.querySelector(".shortcut-overview__count")?.textContent).toBe(
      "38 commando's • 1 aangepast • pas bindings aan onder Instellingen → Sneltoetsen",
    );
    const search = dialog.querySelector("input")!;
    expect(document.activeElement).toBe(search);
    act(() => {
      // Past React's own value property, as typing is.
      Reflect.set(HTMLInputElement.prototype, "value", "⌘+k", search);
      search.dispatchEvent(new Event("input", { bubbles: true }));
    });
    const labels = [...dialog.querySelectorAll(".shortcut-row__label")].map((n) => n.textContent);
    expect(labels).toEqual(["Command palette"]);
    act(() => {
      search.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    expect(root.querySelector("[role=dialog]")).toBeNull();
  });
});

describe("the settings editor", () => {
  const recordButton = (root: HTMLElement, label: string) =>
    root.querySelector<HTMLButtonElement>(`button[aria-label="Nieuwe toets voor ${label}"]`)!;
  const typeInto = (element: HTMLElement, key: string, shiftKey = false) => {
    act(() => {
      element.dispatchEvent(new KeyboardEvent("keydown", { key, shiftKey, bubbles: true }));
    });
  };

  it("refuses a taken key with its notice, then records a free one", () => {
    const root = render(<ShortcutEditor />);
    const record = recordButton(root, "Mark Done (archiveer)");
    act(() => record.click());
    typeInto(record, "Shift", true); // a modifier alone keeps recording
    typeInto(record, "#", true);
    expect(root.querySelector("[role=alert]")?.textContent).toBe(
      "Shift+# is al in gebruik door Verwijder (Trash). Wijzig die eerst of kies een andere toets.",
    );
    act(() => record.click());
    typeInto(record, "a");
    expect(root.querySelector("[role=alert]")).toBeNull();
    expect(shortcutsStore().getState().overrides).toEqual({ "mail.archive": ["a"] });
    const reset = [...root.querySelectorAll("button")].find(
      (b) => b.textContent === "Terug naar standaard",
    );
    act(() => reset!.click());
    expect(shortcutsStore().getState().overrides).toEqual({});
  });
});
