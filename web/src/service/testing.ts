// Test helper: a stand-in for the service behind fetch. Each route answers with a JSON body and
// status, fails like a dropped connection ("down"), or waits for the test to release it.

import { vi } from "vitest";

export type Answer = { status?: number; body?: unknown } | "down";
type Handler = (body: unknown) => Answer | Promise<Answer>;

export interface StubService {
  /** Requests seen, as "METHOD /path" with the parsed JSON body. */
  calls: { route: string; body: unknown; authorization: string | null }[];
  on(route: string, handler: Handler | Answer): void;
}

export function stubService(): StubService {
  const handlers = new Map<string, Handler>();
  const calls: StubService["calls"] = [];
  vi.stubGlobal("fetch", async (input: RequestInfo | URL, init?: RequestInit) => {
    const raw = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
    const url = new URL(raw, "http://localhost/");
    const route = `${init?.method ?? "GET"} ${url.pathname.replace(/^\/api/, "")}`;
    const body: unknown = typeof init?.body === "string" ? JSON.parse(init.body) : undefined;
    calls.push({ route, body, authorization: new Headers(init?.headers).get("Authorization") });
    const handler = handlers.get(route);
    const answer = handler
      ? await handler(body)
      : { status: 404, body: { error: "Niet gevonden" } };
    if (answer === "down") throw new TypeError("Failed to fetch");
    return new Response(JSON.stringify(answer.body ?? {}), { status: answer.status ?? 200 });
  });
  return {
    calls,
    on(route, handler) {
      handlers.set(route, typeof handler === "function" ? handler : () => handler);
    },
  };
}

/** A promise the test settles by hand. */
export function deferred<T>(): { promise: Promise<T>; resolve: (value: T) => void } {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => {
    resolve = done;
  });
  return { promise, resolve };
}
