// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import { resetCredentialsForTest } from "../host/credentials";
import { installFakeCredentialHost as installHost } from "../host/testing";
import { getSessionToken, loadDesktopSessionToken, setSessionToken } from "./sessionToken";

const LEGACY_KEY = "tarvel_session_token";

afterEach(() => {
  delete window.__TARVEL_HOST__;
  resetCredentialsForTest();
  localStorage.clear();
  vi.restoreAllMocks();
});

describe("session token in the desktop host", () => {
  it.each([
    // [credential store, legacy local storage, token after boot, local storage after boot]
    ["store holds a token", new Map([["session-token", "os-tok"]]), null, "os-tok", null],
    [
      "older version kept it in local storage",
      new Map<string, string>(),
      "old-tok",
      "old-tok",
      null,
    ],
    ["store wins over a stale copy", new Map([["session-token", "os-tok"]]), "old", "os-tok", null],
  ] as const)("%s", async (_, store, legacy, expected, left) => {
    installHost(store);
    if (legacy) localStorage.setItem(LEGACY_KEY, legacy);
    await loadDesktopSessionToken();
    expect(getSessionToken()).toBe(expected);
    expect(localStorage.getItem(LEGACY_KEY)).toBe(left);
    expect(store.get("session-token")).toBe(expected);
  });

  it("keeps the local copy when no credential store answers, so nothing is lost", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    installHost("absent");
    localStorage.setItem(LEGACY_KEY, "old-tok");
    await loadDesktopSessionToken();
    expect(getSessionToken()).toBe("old-tok");
    expect(localStorage.getItem(LEGACY_KEY)).toBe("old-tok");
  });

  it("writes and removes through the credential store, never local storage", async () => {
    const store = new Map<string, string>();
    installHost(store);
    await loadDesktopSessionToken();
    setSessionToken("new-tok");
    expect(getSessionToken()).toBe("new-tok");
    await vi.waitFor(() => expect(store.get("session-token")).toBe("new-tok"));
    expect(localStorage.getItem(LEGACY_KEY)).toBeNull();
    setSessionToken(null);
    expect(getSessionToken()).toBeNull();
    await vi.waitFor(() => expect(store.has("session-token")).toBe(false));
  });
});
