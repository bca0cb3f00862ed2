// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import type { HostBridge } from "./index";
import { playCue, resetSoundsForTest } from "./sounds";

afterEach(() => {
  delete window.__TARVEL_HOST__;
  resetSoundsForTest();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function installHost(answer: () => Promise<unknown>): unknown[] {
  const calls: unknown[] = [];
  const host: HostBridge = {
    invoke: (cmd, args) => {
      calls.push({ cmd, args });
      return answer();
    },
    listen: () => Promise.resolve(() => Promise.resolve()),
  };
  window.__TARVEL_HOST__ = host;
  return calls;
}

describe("in the desktop host", () => {
  it("hands the cue's tones to the host, not twice within 250 ms", async () => {
    const calls = installHost(() => Promise.resolve(null));
    await playCue("receive", 1000);
    await playCue("receive", 1200);
    await playCue("send", 1200);
    await playCue("receive", 1250);
    expect(calls).toEqual([
      {
        cmd: "play_sound",
        args: {
          tones: [
            { wave: "sine", from: 988, duration: 0.22, peak: 0.16, attack: 0.01 },
            { wave: "sine", from: 784, start: 0.14, duration: 0.3, peak: 0.14, attack: 0.01 },
          ],
        },
      },
      expect.objectContaining({ cmd: "play_sound" }),
      expect.objectContaining({ cmd: "play_sound" }),
    ]);
  });

  it("ignores a host that cannot play", async () => {
    vi.spyOn(console, "info").mockImplementation(() => undefined);
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    installHost(() => Promise.reject("no sound could be played: Not available"));
    await expect(playCue("reminder")).resolves.toBeUndefined();
  });
});

describe("in a browser", () => {
  it("synthesises the tones with Web Audio, resuming a suspended output first", async () => {
    const events: string[] = [];
    const param = (name: string) => ({
      setValueAtTime: (v: number, t: number) => events.push(`${name}=${v}@${t}`),
      linearRampToValueAtTime: (v: number, t: number) => events.push(`${name}~${v}@${t}`),
      exponentialRampToValueAtTime: (v: number, t: number) => events.push(`${name}^${v}@${t}`),
    });
    class FakeAudioContext {
      state = "suspended";
      currentTime = 2;
      destination = {};
      resume() {
        events.push("resume");
        this.state = "running";
        return Promise.resolve();
      }
      createOscillator() {
        const o = {
          type: "",
          frequency: param("f"),
          connect: (g: unknown) => g,
          start: (t: number) => events.push(`${o.type} start@${t}`),
          stop: (t: number) => events.push(`stop@${t.toFixed(2)}`),
        };
        return o;
      }
      createGain() {
        return { gain: param("g"), connect: (d: unknown) => d };
      }
    }
    vi.stubGlobal("AudioContext", FakeAudioContext);
    await playCue("send");
    expect(events).toEqual([
      "resume",
      "f=440@2",
      "f^880@2.18",
      "g=0@2",
      "g~0.16@2.01",
      "g^0.001@2.18",
      "sine start@2",
      "stop@2.20",
      "f=660@2.06",
      "f^1320@2.2",
      "g=0@2.06",
      "g~0.1@2.07",
      "g^0.001@2.2",
      "triangle start@2.06",
      "stop@2.22",
    ]);
  });
});
