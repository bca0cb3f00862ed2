// Sends waiting for their moment: the undo window or a send-later time. Each entry has its own
// timer; cancelling one leaves the others alone. A send that has started counts as waiting until
// it settles, so an update never restarts the program under it.

import { call, randomBase36 } from "../../engine";

interface Entry {
  timer: ReturnType<typeof setTimeout>;
  run: () => Promise<unknown>;
  onCancelled?: () => void;
}

export class SendQueue {
  private readonly entries = new Map<string, Entry>();
  private running = 0;

  /** Runs `run` after `delayMs`; answers the entry's id ("send-{ms}-{4 random}"). */
  enqueue(delayMs: number, run: () => Promise<unknown>, onCancelled?: () => void): string {
    const id = call("ids.make", { prefix: "send", ms: Date.now(), random: randomBase36(4) });
    const timer = setTimeout(() => void this.fire(id), Math.max(0, delayMs));
    this.entries.set(id, { timer, run, ...(onCancelled ? { onCancelled } : {}) });
    return id;
  }

  /** True when a waiting entry was cancelled; false when none waits under that id. */
  cancel(id: string): boolean {
    const entry = this.entries.get(id);
    if (!entry) return false;
    clearTimeout(entry.timer);
    this.entries.delete(id);
    entry.onCancelled?.();
    return true;
  }

  /** Sends after their run; one that already started counts too. */
  get pending(): number {
    return this.entries.size + this.running;
  }

  /** Runs a send now, counted as waiting while it runs. */
  async track<T>(work: () => Promise<T>): Promise<T> {
    this.running += 1;
    try {
      return await work();
    } finally {
      this.running -= 1;
    }
  }

  /** For tests: forget every entry without running it. */
  clear(): void {
    for (const entry of this.entries.values()) clearTimeout(entry.timer);
    this.entries.clear();
    this.running = 0;
  }

  private async fire(id: string): Promise<void> {
    const entry = this.entries.get(id);
    if (!entry) return;
    this.entries.delete(id);
    await this.track(entry.run).catch((error: unknown) => {
      console.warn("[tarvel] Send failed", error);
    });
  }
}
