// @vitest-environment jsdom
// Manual synchronisation against the stubbed service: the request, the result and failure
// texts as the engine words them, the Outlook folder-count follow-up, the time limit and the
// guard against a second start.

import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../../engine/testing";
import { type Answer, stubService } from "../../service/testing";
import { useSessionStore } from "../../session";
import { useToastStore } from "../../toast/ToastStore";
import { manualSync, SYNC_TIMEOUT_MS, useManualSyncStore } from "./manualSync";

beforeAll(initEngineForTests);

const last = () => {
  const toast = useToastStore.getState().toasts.at(-1);
  return toast && [toast.message, toast.durationMs];
};

beforeEach(() => {
  useToastStore.setState({ toasts: [] });
  useManualSyncStore.setState({ running: {} });
  useSessionStore.setState({ status: "authenticated", connections: [], connectionsLoaded: true });
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const counts = (threadsUpserted: number, mailsUpserted: number, errors: string[] = []) => ({
  body: {
    threadsUpserted,
    mailsUpserted,
    connectionErrors: errors.map((message) => ({ message })),
  },
});

describe("manualSync", () => {
  it.each<["gmail" | "outlook", Answer, Answer | null, string, number]>([
    ["gmail", counts(3, 5), null, "gmail sync klaar: 3 threads, 5 mails", 5200],
    [
      "gmail",
      counts(1, 1, ["quota", "token"]),
      null,
      "gmail sync klaar: 1 threads, 1 mails — let op: quota; token",
      5200,
    ],
    ["gmail", counts(0, 0, ["verlopen"]), null, "gmail sync: niets opgehaald. verlopen", 5200],
    [
      "outlook",
      counts(0, 0),
      {
        body: {
          connections: [
            {
              email: "a@werk.nl",
              folders: { inbox: 2, inbox_nested: 1 },
              threadCount: 4,
              mailCount: 6,
            },
          ],
          totals: { threadCount: 4, mailCount: 6 },
        },
      },
      "Outlook debug: a@werk.nl: inbox=3, total=4t/6m",
      5200,
    ],
    [
      "outlook",
      counts(0, 0),
      { status: 500 },
      "Outlook sync: 0 berichten. Is de mailbox leeg, of kijk in Tarvel onder Archief. Ontbreekt er API-rechten, koppel Outlook opnieuw onder Integraties.",
      5200,
    ],
    ["gmail", { status: 500, body: { error: "kapot" } }, null, "HTTP 500", 5000],
    ["outlook", "down", null, "Failed to fetch", 5000],
  ])("%s: %j then %j → %j", async (provider, answer, folderCounts, text, duration) => {
    const service = stubService();
    service.on(`POST /mail/sync/${provider}`, answer);
    if (folderCounts) service.on("GET /mail/debug/folder-counts", folderCounts);
    service.on("GET /auth/connections", { body: { items: [] } });

    await manualSync(provider);

    expect(useToastStore.getState().toasts[0]?.message).toBe(`Sync ${provider} gestart…`);
    expect(last()).toEqual([text, duration]);
    expect(service.calls.at(-1)?.route).toBe("GET /auth/connections");
  });

  it("asks for the folder counts of Outlook only", async () => {
    const service = stubService();
    service.on("POST /mail/sync/gmail", counts(0, 0));
    await manualSync("gmail");
    expect(service.calls.map((c) => c.route)).toEqual([
      "POST /mail/sync/gmail",
      "GET /auth/connections",
    ]);
    expect(last()?.[0]).toBe("gmail sync klaar: 0 threads, 0 mails");
  });

  it("gives up after four minutes and ignores a second start meanwhile", async () => {
    vi.useFakeTimers();
    // The sync request hangs until its signal aborts; the connection list answers at once.
    const routes: string[] = [];
    vi.stubGlobal("fetch", (input: string, init: RequestInit) => {
      routes.push(`${init.method ?? "GET"} ${new URL(input, "http://localhost/").pathname}`);
      if (!input.includes("/mail/sync/")) {
        return Promise.resolve(new Response(JSON.stringify({ items: [] })));
      }
      return new Promise((_resolve, reject) => {
        init.signal?.addEventListener("abort", () => reject(init.signal?.reason as Error));
      });
    });

    const run = manualSync("gmail");
    expect(useManualSyncStore.getState().running.gmail).toBe(true);
    await manualSync("gmail");
    expect(routes).toEqual([expect.stringMatching(/^POST .*\/mail\/sync\/gmail$/)]);

    await vi.advanceTimersByTimeAsync(SYNC_TIMEOUT_MS - 1);
    expect(useManualSyncStore.getState().running.gmail).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    await run;

    expect(last()).toEqual([
      "Sync gmail duurt langer dan verwacht. Hij kan op de server nog doorlopen; probeer over 1-2 minuten opnieuw.",
      7000,
    ]);
    expect(useManualSyncStore.getState().running.gmail).toBeUndefined();
  });
});
