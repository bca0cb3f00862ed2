// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import {
  cachedCredential,
  CREDENTIAL_TIME_LIMIT_MS,
  credentialStoreState,
  deleteCredential,
  onCredentialStoreState,
  readCredential,
  resetCredentialsForTest,
  writeCredential,
} from "./credentials";
import { installFakeCredentialHost as installHost } from "./testing";

afterEach(() => {
  delete window.__TARVEL_HOST__;
  resetCredentialsForTest();
  vi.restoreAllMocks();
});

describe("credentials in the desktop host", () => {
  it("gives up on a store that does not answer, once, and keeps working from memory", async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    let calls = 0;
    window.__TARVEL_HOST__ = {
      invoke: () => {
        calls++;
        return new Promise(() => undefined); // a locked keyring: no answer at all
      },
      listen: () => Promise.resolve(() => Promise.resolve()),
    };
    const read = readCredential("session-token");
    await vi.advanceTimersByTimeAsync(CREDENTIAL_TIME_LIMIT_MS);
    await expect(read).resolves.toBeNull();
    expect(credentialStoreState()).toBe("memory");
    // The other reads of the start do not wait again.
    await expect(readCredential("integration.linear")).resolves.toBeNull();
    await writeCredential("integration.linear", "lin_1");
    expect(await readCredential("integration.linear")).toBe("lin_1");
    expect(calls).toBe(1);
    vi.useRealTimers();
  });

  it("keeps secrets in the system store", async () => {
    const store = new Map<string, string>();
    installHost(store);
    await writeCredential("integration.linear", "lin_123");
    expect(store.get("integration.linear")).toBe("lin_123");
    expect(await readCredential("integration.linear")).toBe("lin_123");
    expect(cachedCredential("integration.linear")).toBe("lin_123");
    await deleteCredential("integration.linear");
    expect(store.size).toBe(0);
    expect(await readCredential("integration.linear")).toBeNull();
    expect(credentialStoreState()).toBe("os");
  });

  it("falls back to memory for this run when no store answers, and says so", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    installHost("absent");
    const states: string[] = [];
    onCredentialStoreState((s) => states.push(s));
    await writeCredential("session-token", "tok");
    expect(credentialStoreState()).toBe("memory");
    expect(states).toEqual(["memory"]);
    expect(await readCredential("session-token")).toBe("tok");
    await deleteCredential("session-token");
    expect(await readCredential("session-token")).toBeNull();
  });

  it("an invalid name is the caller's error, not a store failure", async () => {
    installHost(new Map());
    await expect(writeCredential("bad name", "x")).rejects.toThrow(
      'invalid secret name "bad name"',
    );
    expect(credentialStoreState()).toBe("os");
  });

  it("outside the desktop host the state is memory", () => {
    expect(credentialStoreState()).toBe("memory");
  });
});
