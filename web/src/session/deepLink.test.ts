// @vitest-environment jsdom
// The desktop hand-off: reading tokens from tarvel:// addresses, the one-time state that must come
// with them, and the host's two sources of addresses.

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { HostBridge, HostEvent } from "../host";
import { resetCredentialsForTest } from "../host/credentials";
import { getSessionToken } from "../service/sessionToken";
import { stubService } from "../service/testing";
import {
  consumeDeepLinks,
  extractToken,
  openDesktopLogin,
  PENDING_STATE_LIFETIME_MS,
  rememberPendingState,
  startDeepLinkListener,
} from "./deepLink";
import { useSessionStore } from "./SessionStore";

const initialState = useSessionStore.getState();

beforeEach(() => {
  useSessionStore.setState(initialState, true);
  localStorage.clear();
  stubService().on("GET /users/me", { status: 401 });
});

afterEach(() => {
  vi.unstubAllGlobals();
  delete window.__TARVEL_HOST__;
  resetCredentialsForTest(); // the desktop token of one test must not leak into the next
});

describe("extractToken", () => {
  it.each([
    ["tarvel://auth?token=abc%2Bdef", "abc+def"],
    ["tarvel://auth?state=s&token=t2", "t2"],
    ["xx?foo=1&token=t1&x=2", "t1"],
    ["not a url &token=a%20b", "a b"],
    ["tarvel://auth?mytoken=x", null],
    ["tarvel://auth?token=", null],
    ["tarvel://auth", null],
    ["xx?token=%E0%A4%A", null],
    ["", null],
  ])("%s → %s", (url, expected) => {
    expect(extractToken(url)).toBe(expected);
  });
});

describe("consumeDeepLinks", () => {
  const NOW = 1_700_000_000_000;

  /** The service trades each one-time code for the session "session-<code>". */
  function exchangeService() {
    const service = stubService();
    service.on("GET /users/me", { status: 401 });
    service.on("POST /users/login-token", (body) => {
      const { token } = body as { token: string };
      return token === "spent"
        ? { status: 401, body: { error: "Deze inloglink is ongeldig of verlopen." } }
        : { body: { token: `session-${token}`, user: { email: "anne@example.nl" } } };
    });
    return service;
  }

  it.each([
    [
      "the second of two when only it has a code",
      (s: string) => ["tarvel://open", `tarvel://auth?token=t2&state=${s}`],
      "t2",
    ],
    [
      "the first code of several",
      (s: string) => [`tarvel://auth?token=t1&state=${s}`, `tarvel://auth?token=t2&state=${s}`],
      "t1",
    ],
    ["nothing without the state", () => ["tarvel://auth?token=t1"], null],
    ["nothing with another state", () => ["tarvel://auth?token=t1&state=forged"], null],
    ["nothing from junk", () => [42, "%%%", "tarvel://auth?token="], null],
    [
      "nothing when the service refuses the code",
      (s: string) => [`tarvel://auth?token=spent&state=${s}`],
      null,
    ],
  ])("signs in with %s", async (_case, urls, code) => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const service = exchangeService();
    useSessionStore.setState({ status: "guest" });
    const state = rememberPendingState(NOW);
    const accepted = await consumeDeepLinks(urls(state), NOW + 1000);
    expect(accepted).toBe(code !== null);
    // The address never becomes the session token: only the service's answer does.
    expect(getSessionToken()).toBe(code === null ? null : `session-${code}`);
    const exchanges = service.calls.filter((c) => c.route === "POST /users/login-token");
    if (code !== null) expect(exchanges.map((c) => c.body)).toEqual([{ token: code, state }]);
    if (code === null) expect(useSessionStore.getState().status).toBe("guest");
  });

  it("accepts a state once", async () => {
    exchangeService();
    const state = rememberPendingState(NOW);
    expect(await consumeDeepLinks([`tarvel://auth?token=t1&state=${state}`], NOW)).toBe(true);
    expect(await consumeDeepLinks([`tarvel://auth?token=t2&state=${state}`], NOW)).toBe(false);
    expect(getSessionToken()).toBe("session-t1");
  });

  it("forgets a state that has expired", async () => {
    const service = exchangeService();
    const state = rememberPendingState(NOW);
    const url = `tarvel://auth?token=t1&state=${state}`;
    expect(await consumeDeepLinks([url], NOW + PENDING_STATE_LIFETIME_MS + 1)).toBe(false);
    expect(await consumeDeepLinks([url], NOW)).toBe(false);
    expect(getSessionToken()).toBeNull();
    expect(service.calls.some((c) => c.route === "POST /users/login-token")).toBe(false);
  });

  it("restarts the session with the exchanged token", async () => {
    const service = exchangeService();
    service.on("GET /users/me", { body: { user: { email: "anne@example.nl" } } });
    useSessionStore.setState({ status: "guest" });
    const state = rememberPendingState();
    await consumeDeepLinks([`tarvel://auth?token=t1&state=${state}`]);
    await vi.waitFor(() => expect(useSessionStore.getState().status).toBe("authenticated"));
    expect(service.calls.find((c) => c.route === "GET /users/me")?.authorization).toBe(
      "Bearer session-t1",
    );
  });
});

describe("desktop host", () => {
  it("opens the sign-in page outside with a fresh state", async () => {
    const invoke = vi.fn<HostBridge["invoke"]>(() => Promise.resolve(null));
    window.__TARVEL_HOST__ = { invoke, listen: vi.fn() };

    await openDesktopLogin();

    const [command, args] = invoke.mock.calls[0] ?? [];
    expect(command).toBe("plugin:opener|open_url");
    const opened = new URL((args as { url: string }).url);
    expect(opened.pathname).toBe("/desktop-login");
    const state = opened.searchParams.get("state") ?? "";
    expect(state).toMatch(/^[0-9a-f]{48}$/);
    stubService().on("POST /users/login-token", { body: { token: "session-t9" } });
    expect(await consumeDeepLinks([`tarvel://auth?token=t9&state=${state}`])).toBe(true);
  });

  it("listens once, to the start-up addresses and to later ones", async () => {
    stubService().on("POST /users/login-token", (body) => ({
      body: { token: `session-${(body as { token: string }).token}` },
    }));
    await startDeepLinkListener(); // a plain browser: nothing happens and nothing is remembered

    const state = rememberPendingState();
    let deliver: ((event: HostEvent<unknown>) => void) | undefined;
    const invoke = vi.fn<HostBridge["invoke"]>(() =>
      Promise.resolve(["tarvel://open", "tarvel://auth?token=nope"]),
    );
    const listen = vi.fn<HostBridge["listen"]>((_event, handler) => {
      deliver = handler;
      return Promise.resolve(() => Promise.resolve());
    });
    window.__TARVEL_HOST__ = { invoke, listen };

    await startDeepLinkListener();
    await startDeepLinkListener();

    expect(listen).toHaveBeenCalledTimes(1);
    expect(listen.mock.calls[0]?.[0]).toBe("deep-link://new-url");
    expect(invoke).toHaveBeenCalledWith("plugin:deep-link|get_current", {});
    expect(getSessionToken()).toBeNull();

    deliver?.({
      event: "deep-link://new-url",
      id: 1,
      payload: [`tarvel://auth?token=later&state=${state}`],
    });
    await vi.waitFor(() => expect(getSessionToken()).toBe("session-later"));
  });
});
