// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import type { HostBridge } from "../host";
import { OUTSIDE_MAX_BYTES, outsideFetch, outsideRefusal } from "./outsideFetch";

afterEach(() => {
  delete window.__TARVEL_HOST__;
  vi.restoreAllMocks();
});

describe("outsideFetch", () => {
  it.each([
    ["http://example.com/feed.ics", "only https addresses"],
    ["ftp://example.com/x", "only https addresses"],
    ["http://localhost:8787/api/me", "requests to the Tarvel service"],
    ["http://127.0.0.1:8787/api/me", "requests to the Tarvel service"],
    ["nonsense", "is not a valid address"],
  ])("refuses %s before any request", async (url, why) => {
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    await expect(outsideFetch(url)).rejects.toThrow(why);
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it.each([
    ["https://calendar.example.org/feed.ics"],
    ["http://localhost:9000/feed"],
    ["http://[::1]:9000/x"],
  ])("allows %s", (url) => {
    expect(outsideRefusal(url, "http://localhost:8787")).toBeNull();
  });

  it("refuses the service host on any port when it is a real host", () => {
    expect(
      outsideRefusal("https://api.tarvel.example:8443/x", "https://api.tarvel.example"),
    ).toMatch(/Tarvel service/);
  });

  it("in a browser: returns non-2xx answers as data, without cookies", async () => {
    const fetchSpy = vi
      .spyOn(globalThis, "fetch")
      .mockResolvedValue(
        new Response('{"error":"nope"}', { status: 404, headers: { "x-reason": "none" } }),
      );
    const r = await outsideFetch("https://api.example.com/tasks", {
      headers: { Authorization: "Bearer t" },
    });
    expect(r).toMatchObject({
      status: 404,
      ok: false,
      body: '{"error":"nope"}',
      headers: { "x-reason": "none" },
    });
    expect(fetchSpy.mock.calls[0]?.[1]).toMatchObject({ credentials: "omit", method: "GET" });
  });

  it("in a browser: enforces the size limit", async () => {
    const big = new Uint8Array(OUTSIDE_MAX_BYTES + 1);
    vi.spyOn(globalThis, "fetch").mockResolvedValue(new Response(big, { status: 200 }));
    await expect(outsideFetch("https://feeds.example.com/big.ics")).rejects.toThrow(
      "larger than 5 MiB",
    );
  });

  it("in the desktop host: goes through the host command", async () => {
    const calls: unknown[] = [];
    const host: HostBridge = {
      invoke: (cmd, args) => {
        calls.push([cmd, args]);
        return Promise.resolve({
          status: 500,
          url: "https://x.example/a",
          headers: {},
          body: "fout",
        });
      },
      listen: () => Promise.resolve(() => Promise.resolve()),
    };
    window.__TARVEL_HOST__ = host;
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    const r = await outsideFetch("https://x.example/a", { method: "POST", body: "{}" });
    expect(r).toMatchObject({ status: 500, ok: false, body: "fout" });
    expect(calls).toEqual([
      ["outside_fetch", { url: "https://x.example/a", method: "POST", body: "{}" }],
    ]);
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});
