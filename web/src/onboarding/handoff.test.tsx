// @vitest-environment jsdom
// The way out of the hand-off overlay: Cancel, the time-out, and a new connection found by polling.

import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../engine/testing";
import type { Connection } from "../service/records";
import { useSessionStore } from "../session";
import { useToastStore } from "../toast/ToastStore";
import { advance, cleanup, click, inAct, render } from "../ui/renderForTest";
import { initialConnectFields, useConnectStore } from "./connectStore";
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
  useConnectStore.setState(initialConnectFields);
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
  inAct(() => useConnectStore.getState().openOauthHandoff("gmail"));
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
    expect(useConnectStore.getState().oauthHandoff).toBeNull();
    expect(root.textContent).toBe("");
  });

  it("gives up after the time-out with a notice", () => {
    showHandoff();
    advance(HANDOFF_TIMEOUT_MS - 1);
    expect(useConnectStore.getState().oauthHandoff).not.toBeNull();
    advance(1);
    expect(useConnectStore.getState().oauthHandoff).toBeNull();
    expect(useToastStore.getState().toasts.map((t) => t.message)).toEqual([
      "Koppelen duurde te lang. Probeer het opnieuw.",
    ]);
  });

  it("polls the connections and starts the import for a new one", async () => {
    showHandoff();
    await settle(3000);
    expect(useConnectStore.getState().mailboxImport).toBeNull();

    serviceConnections = [
      existing,
      { id: "c-new", provider: "gmail", email: "a@gmail.example", initialSyncMessagesTotal: null },
    ];
    await settle(3000);
    expect(useConnectStore.getState().oauthHandoff).toBeNull();
    expect(useConnectStore.getState().mailboxImport).toMatchObject({ provider: "gmail" });
    expect(useConnectStore.getState().mailboxImport?.phase).toMatch(
      /^Mailbox voorbereiden — Gmail/,
    );

    serviceConnections = [existing, { ...serviceConnections[1]!, initialSyncCompletedAt: "x" }];
    await settle(3000 + 420);
    expect(useConnectStore.getState().mailboxImport).toBeNull();
  });
});
