// @vitest-environment jsdom

import { afterEach, beforeAll, describe, expect, it } from "vitest";

import { initEngineForTests } from "../../engine/testing";
import { resetLocaleForTest, setLocale } from "../../i18n";
import { resetSettingsStoreForTest } from "../../settings/SettingsStore";
import { cleanup, inAct, render } from "../../ui/renderForTest";
import { Sidebar } from "./Sidebar";

beforeAll(initEngineForTests);

afterEach(() => {
  cleanup();
  setLocale("nl");
  localStorage.clear();
  resetSettingsStoreForTest();
  resetLocaleForTest();
});

function button(view: HTMLElement, text: string): HTMLButtonElement | undefined {
  return [...view.querySelectorAll("button")].find((b) => b.textContent === text);
}

describe("Sidebar", () => {
  it("switches its texts and tooltips with the language", () => {
    const view = render(<Sidebar />);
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
});
