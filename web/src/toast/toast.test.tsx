// @vitest-environment jsdom

import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../engine/testing";
import { advance, cleanup, click, inAct, render } from "../ui/renderForTest";
import { ToastStack } from "./ToastStack";
import { toasts, useToastStore } from "./ToastStore";
import { toastView } from "./toastView";

beforeAll(initEngineForTests);

beforeEach(() => {
  vi.useFakeTimers({ now: new Date("2026-12-15T09:00:00Z") });
  useToastStore.setState({ toasts: [] });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const messages = (root: HTMLElement) =>
  [...root.querySelectorAll(".toast__message")].map((m) => m.textContent);

describe("toast view", () => {
  it.each([
    // message, duration, elapsed, shown text, countdown
    ["Verwijderd — ongedaan maken over 5s", 5000, 0, "Verwijderd — ongedaan maken over 5s", 5],
    ["Verwijderd — ongedaan maken over 5s", 5000, 1, "Verwijderd — ongedaan maken over 5s", 5],
    ["Verwijderd — ongedaan maken over 5s", 5000, 1000, "Verwijderd — ongedaan maken over 4s", 4],
    ["Verzenden OVER  10 s…", 10_000, 2500, "Verzenden over 8s…", 8],
    ["over 5s", 999, 0, "over 5s", null],
    ["overal 5s", 5000, 0, "overal 5s", null],
    ["over 5sec", 5000, 0, "over 5sec", null],
    ["Klaar", 5000, 0, "Klaar", null],
  ])("%j (%i ms) after %i ms reads %j", (message, durationMs, elapsed, text, countdown) => {
    const view = toastView({ message, durationMs, createdAt: 1000 }, 1000 + elapsed);
    expect(view.message).toBe(text);
    expect(view.countdown).toBe(countdown);
  });

  it.each([
    [4000, 0, 0, 4000],
    [4000, 1000, 0.25, 3000],
    [4000, 9000, 1, 0],
    [0, 0, 1, 0],
  ])(
    "duration %i after %i ms: progress %f, remaining %i",
    (durationMs, elapsed, progress, remaining) => {
      const view = toastView({ message: "x", durationMs, createdAt: 0 }, elapsed);
      expect(view.progress).toBe(progress);
      expect(view.remainingMs).toBe(remaining);
    },
  );
});

describe("toast stack", () => {
  it("counts a five-second toast down 5…1 in place and then removes it", () => {
    const root = render(<ToastStack />);
    inAct(() =>
      toasts.push({ message: "Gearchiveerd — ongedaan maken over 5s", durationMs: 5000 }),
    );
    const seen: (string | null)[] = [];
    for (let second = 0; second < 5; second++) {
      advance(second === 0 ? 0 : 1000);
      seen.push(root.querySelector(".toast__ring-number")?.textContent ?? null);
      expect(messages(root)).toEqual([`Gearchiveerd — ongedaan maken over ${5 - second}s`]);
    }
    expect(seen).toEqual(["5", "4", "3", "2", "1"]);
    advance(1000);
    expect(messages(root)).toEqual([]);
    expect(useToastStore.getState().toasts).toEqual([]);
  });

  it("runs the undo action once and dismisses the toast at once", () => {
    const root = render(<ToastStack />);
    const undo = vi.fn();
    inAct(() => toasts.push({ message: "Eerste", durationMs: 6000 }));
    inAct(() => toasts.push({ message: "Gearchiveerd", durationMs: 6000, undo }));
    expect(messages(root)).toEqual(["Eerste", "Gearchiveerd"]);
    const button = root.querySelector(".toast__action");
    expect(button?.textContent).toBe("Ongedaan maken");
    click(button);
    expect(undo).toHaveBeenCalledTimes(1);
    expect(messages(root)).toEqual(["Eerste"]);
  });

  it("shows a custom action label and no button without an action", () => {
    const root = render(<ToastStack />);
    inAct(() =>
      toasts.push({
        message: "Herstel",
        durationMs: 12_000,
        actionLabel: "Open herstel",
        undo: () => undefined,
      }),
    );
    inAct(() => toasts.push({ message: "Klaar", durationMs: 2000 }));
    const buttons = [...root.querySelectorAll(".toast__action")].map((b) => b.textContent);
    expect(buttons).toEqual(["Open herstel"]);
  });

  it("makes ids of the form toast-<ms>-<6 base-36>", () => {
    const id = toasts.push({ message: "x", durationMs: 10 });
    expect(id).toMatch(new RegExp(`^toast-${Date.now()}-[0-9a-z]{6}$`));
  });
});
