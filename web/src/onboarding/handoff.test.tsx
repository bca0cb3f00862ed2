// @vitest-environment jsdom
// The way out of the hand-off overlay: Cancel, the time-out, and a new connection found by polling.

import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initialUiFields, useUiStore } from "../app/navigation/UiStore";
import { initEngineForTests } from "../engine/testing";
import { useSessionStore } from "../session/SessionStore";
import type { Connection } from "../session/types";
import { useWelcomeFlag } from "../session/welcome/welcomeFlag";
import { WelcomeGate } from "../session/WelcomeGate";
import { useToastStore } from "../toast/ToastStore";
import { advance, cleanup, click, inAct, render } from "../ui/renderForTest";
import { HANDOFF_TIMEOUT_MS, HandoffOverlay } from "./HandoffOverlay";

const existing: Connection = { id: "c-old", provider: "outlook", email: "oud@example.nl" };
let serviceConnections: Connection[] = [];

beforeAll(initEngineForTests);

beforeEach(() => {
  vi.useFakeTimers();
  serviceConnections = [existing];
  vi.stubGlobal(
    "fetch",
    vi.fn(() => Promise.resolve(new Response(JSON.stringify({ items: serviceConnections })))),
  );
  useUiStore.setState(initialUiFields);
  useToastStore.setState({ toasts: [] });
  useSessionStore.setState({
    status: "authenticated",
    user: { email: "a@example.nl" },
    connections: [existing],
    connectionsLoaded: true,
  });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

function showHandoff() {
  const root = render(
    <QueryClientProvider client={new QueryClient()}>
      <HandoffOverlay />
    </QueryClientProvider>,
  );
  inAct(() => useUiStore.getState().openOauthHandoff("gmail"));
  return root;
}

async function settle(ms: number) {
  await vi.advanceTimersByTimeAsync(ms);
}

describe("hand-off overlay", () => {
  it("tells where the user is sent and closes with Cancel", () => {
    const root = showHandoff();
    expect(root.textContent).toContain("Je wordt doorgestuurd naar Google om veilig in te loggen.");
    const cancel = [...root.querySelectorAll("button")].find((b) => b.textContent === "Annuleren");
    click(cancel ?? null);
    expect(useUiStore.getState().oauthHandoff).toBeNull();
    expect(root.textContent).toBe("");
  });

  it("gives up after the time-out with a notice", () => {
    showHandoff();
    advance(HANDOFF_TIMEOUT_MS - 1);
    expect(useUiStore.getState().oauthHandoff).not.toBeNull();
    advance(1);
    expect(useUiStore.getState().oauthHandoff).toBeNull();
    expect(useToastStore.getState().toasts.map((t) => t.message)).toEqual([
      "Koppelen duurde te lang. Probeer het opnieuw.",
    ]);
  });

  it("polls the connections and starts the import for a new one", async () => {
    showHandoff();
    await settle(3000);
    expect(useUiStore.getState().mailboxImport).toBeNull();

    serviceConnections = [
      existing,
      { id: "c-new", provider: "gmail", email: "a@gmail.example", initialSyncMessagesTotal: null },
    ];
    await settle(3000);
    expect(useUiStore.getState().oauthHandoff).toBeNull();
    expect(useUiStore.getState().mailboxImport).toMatchObject({ provider: "gmail" });
    expect(useUiStore.getState().mailboxImport?.phase).toMatch(/^Mailbox voorbereiden — Gmail/);

    serviceConnections = [existing, { ...serviceConnections[1]!, initialSyncCompletedAt: "x" }];
    await settle(3000 + 420);
    expect(useUiStore.getState().mailboxImport).toBeNull();
  });
});

describe("welcome gate", () => {
  it("refreshes the user whenever the window gains focus, and only while signed in", () => {
    useWelcomeFlag.setState({ welcomed: true });
    const refreshUser = vi.fn(() => Promise.resolve());
    useSessionStore.setState({ refreshUser });
    const root = render(<WelcomeGate>binnen</WelcomeGate>);
    expect(root.textContent).toBe("binnen");
    window.dispatchEvent(new Event("focus"));
    window.dispatchEvent(new Event("focus"));
    expect(refreshUser).toHaveBeenCalledTimes(2);
    inAct(() => useSessionStore.setState({ status: "guest" }));
    window.dispatchEvent(new Event("focus"));
    expect(refreshUser).toHaveBeenCalledTimes(2);
  });
});
