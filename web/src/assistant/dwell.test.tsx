// @vitest-environment jsdom
// The dwell before the assistant is asked about a thread: 1500 ms on the same thread, every time.

import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../engine/testing";
import { advance } from "../ui/renderForTest";
import { useDwell } from "./queries";

beforeAll(initEngineForTests);
afterEach(() => vi.useRealTimers());

const seen: boolean[] = [];
function Probe({ thread }: { thread: string }) {
  seen.push(useDwell(thread, 1500));
  return null;
}

describe("the dwell", () => {
  it("passes only after 1500 ms on one thread, and starts again on coming back", () => {
    vi.useFakeTimers();
    const root = createRoot(document.createElement("div"));
    const show = (thread: string) => act(() => root.render(<Probe thread={thread} />));
    show("thr-a");
    advance(1499);
    expect(seen.at(-1)).toBe(false);
    advance(1);
    expect(seen.at(-1)).toBe(true);
    // Away and back within the wait: nothing counts as having stayed.
    show("thr-b");
    advance(700);
    seen.length = 0;
    show("thr-a");
    expect(seen).not.toContain(true);
    advance(1499);
    expect(seen.at(-1)).toBe(false);
    advance(1);
    expect(seen.at(-1)).toBe(true);
    act(() => root.unmount());
  });
});
