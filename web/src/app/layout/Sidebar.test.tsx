// @vitest-environment jsdom

import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../../engine/testing";
import { resetLocaleForTest, setLocale } from "../../i18n";
import { labelsStore } from "../../mail";
import { resetLabelsStoreForTest } from "../../mail/stores/labels";
import { resetSettingsStoreForTest } from "../../settings/SettingsStore";
import { advance, cleanup, click, inAct, render } from "../../ui/renderForTest";
import { Sidebar } from "./Sidebar";

beforeAll(initEngineForTests);

afterEach(() => {
  cleanup();
  setLocale("nl");
  localStorage.clear();
  resetSettingsStoreForTest();
  resetLocaleForTest();
  resetLabelsStoreForTest();
});

const sidebar = () =>
  render(
    <QueryClientProvider client={new QueryClient()}>
      <Sidebar />
    </QueryClientProvider>,
  );

function button(view: HTMLElement, text: string): HTMLButtonElement | undefined {
  return [...view.querySelectorAll("button")].find((b) => b.textContent === text);
}

describe("Sidebar", () => {
  it("switches its texts and tooltips with the language", () => {
    const view = sidebar();
    expect(button(view, "Mijn reminders")?.title).toBe(
      "Mails die je met een reminder laat terugkomen",
    );
    expect(button(view, "roadmap")?.title).toBe("Wat ontbreekt nog? Bekijk en kies features");

    inAct(() => setLocale("en"));
    expect(button(view, "My reminders")).toBeDefined();
    expect(button(view, "Trash")?.title).toBe("Deleted mail");
    expect(button(view, "roadmap")?.title).toBe("What is still missing? View and pick features");
    expect(view.querySelector("nav")?.getAttribute("aria-label")).toBe("Navigation");
  });

  it("shows the label tree with every prefix, and deletes a node only at the second click", () => {
    vi.useFakeTimers();
    labelsStore().getState().addLabel("werk/a/b");
    labelsStore().getState().addLabel("werk");
    const view = sidebar();
    click(button(view, "▸ Labels") ?? null);
    const names = [...view.querySelectorAll(".label-row__text")].map((n) => n.textContent);
    expect(names).toEqual(["werk", "a", "b"]);

    const remove = () =>
      view.querySelectorAll<HTMLButtonElement>(".label-row__action[title='Verwijderen']")[0];
    click(remove() ?? null);
    const armed = view.querySelector<HTMLButtonElement>(".label-row__action[data-armed]");
    expect(armed?.textContent).toBe("Zeker?  (2 sub)");
    expect(armed?.title).toBe('Klik nogmaals — verwijdert "werk" en 2 sub-labels');
    // Disarmed after 4 seconds: the next click arms again instead of deleting.
    advance(4_000);
    click(remove() ?? null);
    expect(labelsStore().getState().labels).toHaveLength(2);
    click(view.querySelector(".label-row__action[data-armed]"));
    expect(labelsStore().getState().labels).toEqual([]);
    vi.useRealTimers();
  });
});
