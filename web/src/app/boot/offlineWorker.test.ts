// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import { registerOfflineWorker } from "./offlineWorker";

function fakeWorkers(result: Promise<unknown>) {
  const register = vi.fn(() => result);
  Object.defineProperty(navigator, "serviceWorker", { value: { register }, configurable: true });
  return register;
}

afterEach(() => {
  Reflect.deleteProperty(navigator, "serviceWorker");
  delete window.__TARVEL_HOST__;
  vi.restoreAllMocks();
});

describe("registerOfflineWorker", () => {
  it("registers /sw.js in a plain browser and ignores a refusal", async () => {
    const register = fakeWorkers(Promise.reject(new Error("insecure origin")));
    vi.spyOn(console, "info").mockImplementation(() => undefined);
    registerOfflineWorker();
    expect(register).toHaveBeenCalledWith("/sw.js");
    await Promise.resolve();
  });

  it("registers nothing inside the desktop host", () => {
    const register = fakeWorkers(Promise.resolve());
    window.__TARVEL_HOST__ = { invoke: vi.fn(), listen: vi.fn() };
    registerOfflineWorker();
    expect(register).not.toHaveBeenCalled();
  });

  it("waits for the page to finish loading", () => {
    const register = fakeWorkers(Promise.resolve());
    vi.spyOn(document, "readyState", "get").mockReturnValue("interactive");
    registerOfflineWorker();
    expect(register).not.toHaveBeenCalled();
    window.dispatchEvent(new Event("load"));
    expect(register).toHaveBeenCalledTimes(1);
  });
});
