// @vitest-environment jsdom

import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../../engine/testing";
import { useToastStore } from "../../toast/ToastStore";
import { cleanup, click, inAct, render } from "../../ui/renderForTest";
import { inboxStore, resetInboxStoreForTest } from "../inbox/inboxStore";
import { useSearchStore } from "../search/searchStore";
import { Toolbar } from "./Toolbar";

beforeAll(initEngineForTests);

afterEach(() => {
  cleanup();
  localStorage.clear();
  resetInboxStoreForTest();
  useSearchStore.getState().reset();
});

const byText = (view: HTMLElement, text: string) =>
  [...view.querySelectorAll("button")].find((b) => b.textContent === text) ?? null;

function type(input: HTMLInputElement | null, value: string) {
  if (!input) throw new Error("no field");
  const field = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value");
  act(() => {
    field?.set?.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("Toolbar filter chips", () => {
  it.each([
    // view, search text, label, save offered, clear offered
    ["inbox", "", null, false, false],
    ["inbox", "offerte", null, true, true],
    ["inbox", "", "werk/a", true, true],
    ["sent", "offerte", null, false, true],
  ])("in %s with text %j and label %j", (view, text, label, save, clear) => {
    inAct(() => useSearchStore.getState().setQuery(text));
    const shown = render(<Toolbar view={view} label={label} />);
    expect(byText(shown, "Bewaar zoekopdracht") !== null).toBe(save);
    expect(byText(shown, "Wis filter") !== null).toBe(clear);
  });

  it("saves the search with its label under the name given, starting from the query", () => {
    inAct(() => useSearchStore.getState().setQuery("  van:anna offerte voor het nieuwe kantoor "));
    const view = render(<Toolbar view="inbox" label="werk" />);
    click(byText(view, "Bewaar zoekopdracht"));
    const name = view.querySelector<HTMLInputElement>(".list-toolbar__save-input");
    // The first 30 characters of the query as it is kept.
    expect(name?.value).toBe("label:werk van:anna offerte vo");
    type(name, "  Offertes  ");
    click(byText(view, "Opslaan"));
    expect(inboxStore().getState().savedSearches).toMatchObject([
      { name: "Offertes", query: "label:werk van:anna offerte voor het nieuwe kantoor" },
    ]);
    expect(useToastStore.getState().toasts.at(-1)?.message).toBe(
      '"Offertes" opgeslagen — staat in sidebar onder Saved',
    );
    expect(view.querySelector("form")).toBeNull();
  });

  it("keeps nothing for an empty name, and Wis filter clears text and label", () => {
    inAct(() => useSearchStore.getState().setQuery("offerte"));
    const onClearLabel = vi.fn();
    const view = render(<Toolbar view="inbox" label="werk" onClearLabel={onClearLabel} />);
    click(byText(view, "Bewaar zoekopdracht"));
    type(view.querySelector(".list-toolbar__save-input"), "   ");
    act(() => view.querySelector("form")?.requestSubmit());
    expect(inboxStore().getState().savedSearches).toEqual([]);

    click(byText(view, "Wis filter"));
    expect(useSearchStore.getState().query).toBe("");
    expect(onClearLabel).toHaveBeenCalledOnce();
  });
});
