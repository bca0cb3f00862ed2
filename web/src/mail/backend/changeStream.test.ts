import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../../engine/testing";
import { ChangeStream, type StreamSource } from "./changeStream";

/** A stream as the browser's EventSource presents it; the test sends its events. */
class TestSource implements StreamSource {
  readyState = 1;
  onerror: ((event: unknown) => void) | null = null;
  closed = false;
  private readonly listeners = new Map<string, () => void>();
  addEventListener(type: string, listener: () => void) {
    this.listeners.set(type, listener);
  }
  emit(type: "hello" | "ping" | "mail.new") {
    this.listeners.get(type)?.();
  }
  fail() {
    this.readyState = 2;
    this.onerror?.({});
  }
  close() {
    this.closed = true;
    this.readyState = 2;
  }
}

let sources: TestSource[];
let notified: number;

function startStream(): ChangeStream {
  const stream = new ChangeStream({
    open: () => {
      const source = new TestSource();
      sources.push(source);
      return source;
    },
    notifyAll: () => {
      notified += 1;
    },
    visibility: null,
  });
  stream.start();
  return stream;
}

beforeAll(initEngineForTests);

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "info").mockImplementation(() => undefined);
  sources = [];
  notified = 0;
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("the change stream", () => {
  it("reconnects after 40 s of silence once the server has pinged", () => {
    const stream = startStream();
    sources[0]!.emit("hello");
    vi.advanceTimersByTime(20_000);
    sources[0]!.emit("ping");
    // Silent from here: the watchdog (every 5 s) sees 40 s at 60 s and plans a reconnect (2 s).
    vi.advanceTimersByTime(39_000);
    expect(sources).toHaveLength(1);
    vi.advanceTimersByTime(1_000 + 2_000);
    expect(sources[0]!.closed).toBe(true);
    expect(sources).toHaveLength(2);
    stream.stop();
  });

  it("never forces a reconnect for silence when no ping was ever seen", () => {
    const stream = startStream();
    sources[0]!.emit("hello");
    vi.advanceTimersByTime(10 * 60_000);
    expect(sources).toHaveLength(1);
    expect(sources[0]!.closed).toBe(false);
    stream.stop();
  });

  it("waits 2, 4 and 8 s before reopening a closed stream, and 2 s again after a hello", () => {
    const stream = startStream();
    const reopenAfter = () => {
      const count = sources.length;
      sources.at(-1)!.fail();
      let waited = 0;
      while (sources.length === count) {
        vi.advanceTimersByTime(1_000);
        waited += 1_000;
      }
      return waited;
    };
    expect([reopenAfter(), reopenAfter(), reopenAfter()]).toEqual([2_000, 4_000, 8_000]);
    sources.at(-1)!.emit("hello");
    expect(reopenAfter()).toBe(2_000);
    stream.stop();
  });

  it("tells the lists about new mail, and nothing after it stopped", () => {
    const stream = startStream();
    sources[0]!.emit("mail.new");
    expect(notified).toBe(1);
    stream.stop();
    expect(sources[0]!.closed).toBe(true);
    vi.advanceTimersByTime(120_000);
    expect(sources).toHaveLength(1);
  });
});
