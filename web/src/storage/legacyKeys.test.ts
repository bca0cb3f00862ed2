// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { migrateLegacyKeys } from "./legacyKeys";

describe("migrateLegacyKeys", () => {
  beforeEach(() => {
    localStorage.clear();
  });
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it("moves old keys, keeps a value under the new key and deletes the old one", () => {
    localStorage.setItem("brenix-settings", "old settings");
    localStorage.setItem("tarvel-settings", "new settings");
    localStorage.setItem("brenix-accounts", "old accounts");
    localStorage.setItem("brenix-day-brief-collapsed", "1");
    localStorage.setItem("other-key", "untouched");
    migrateLegacyKeys();
    expect({ ...localStorage }).toEqual({
      "tarvel-settings": "new settings",
      "tarvel-accounts": "old accounts",
      "tarvel-day-brief-collapsed": "1",
      "other-key": "untouched",
    });
  });

  it("stops silently at a refused write and keeps the old value for the next start", () => {
    localStorage.setItem("brenix-settings", "s");
    localStorage.setItem("brenix-accounts", "a");
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (this: Storage, key) {
      if (key === "tarvel-accounts") throw new DOMException("full", "QuotaExceededError");
    });
    expect(() => {
      migrateLegacyKeys();
    }).not.toThrow();
    expect(localStorage.getItem("brenix-settings")).toBeNull();
    expect(localStorage.getItem("brenix-accounts")).toBe("a");
  });
});
