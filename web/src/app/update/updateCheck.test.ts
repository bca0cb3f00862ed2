// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import type { HostBridge } from "../../host";
import { resetUpdateCheckForTest, startUpdateCheck } from "./updateCheck";
import { registerWorkInProgress } from "./workInProgress";

const offer = { version: "0.5.0", currentVersion: "0.4.5", date: null, body: null, rawJson: {} };

function installHost(answers: Record<string, () => unknown>): string[] {
  const calls: string[] = [];
  const host: HostBridge = {
    invoke: (cmd) => {
      calls.push(cmd);
      const answer = answers[cmd];
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
      if (!answer) return Promise.reject(`command "${cmd}" is not allowed`);
      try {
        return Promise.resolve(answer());
      } catch (error) {
        return Promise.reject(error as Error);
      }
    },
    listen: () => Promise.resolve(() => Promise.resolve()),
  };
  window.__TARVEL_HOST__ = host;
  return calls;
}

afterEach(() => {
  delete window.__TARVEL_HOST__;
  resetUpdateCheckForTest();
  vi.restoreAllMocks();
});

describe("the update check at start", () => {
  it("makes no request at all outside the desktop host", async () => {
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    expect(await startUpdateCheck()).toBe("skipped");
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  type Answers = Record<string, () => unknown>;
  it.each<{ name: string; answers: Answers; outcome: string; calls: string[] }>([
    {
      name: "no newer version: nothing downloaded",
      answers: { "plugin:updater|check": () => null },
      outcome: "current",
      calls: ["plugin:updater|check"],
    },
    {
      name: "newer version: installed, then restarted",
      answers: {
        "plugin:updater|check": () => offer,
        "plugin:updater|download_and_install": () => null,
        "plugin:process|restart": () => null,
      },
      outcome: "restarting",
      calls: [
        "plugin:updater|check",
        "plugin:updater|download_and_install",
        "plugin:process|restart",
      ],
    },
    {
      name: "bad signature: no restart",
      answers: {
        "plugin:updater|check": () => offer,
        "plugin:updater|download_and_install": (): unknown => {
          throw new Error("the update was refused: the signature does not match the file");
        },
      },
      outcome: "failed",
      calls: ["plugin:updater|check", "plugin:updater|download_and_install"],
    },
  ])("$name", async ({ answers, outcome, calls }) => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const seen = installHost(answers);
    expect(await startUpdateCheck()).toBe(outcome);
    expect(seen).toEqual(calls);
    if (outcome === "failed")
      expect(errors).toHaveBeenCalledWith("[tarvel] update-check faalde", expect.anything());
    else expect(errors).not.toHaveBeenCalled();
  });

  it("logs a failed check and carries on", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    installHost({});
    expect(await startUpdateCheck()).toBe("failed");
    expect(errors.mock.calls[0]?.[0]).toBe("[tarvel] update-check faalde");
    expect(String(errors.mock.calls[0]?.[1])).toContain('"plugin:updater|check" is not allowed');
  });

  it("does not restart while work is in progress, and checks once per run", async () => {
    vi.spyOn(console, "info").mockImplementation(() => undefined);
    const calls = installHost({
      "plugin:updater|check": () => offer,
      "plugin:updater|download_and_install": () => null,
      "plugin:process|restart": () => null,
    });
    const remove = registerWorkInProgress("composer", () => true);
    const broken = registerWorkInProgress("queue", () => {
      throw new Error("unreadable");
    });
    expect(await startUpdateCheck()).toBe("next-start");
    expect(await startUpdateCheck()).toBe("next-start");
    expect(calls).toEqual(["plugin:updater|check", "plugin:updater|download_and_install"]);
    remove();
    broken();
  });
});
