// The demo mailbox: the engine holds the rules and the data set, this adapter keeps the state,
// answers after a short delay as a service would, and tells listeners what changed.

import { call, type DemoMailbox, type MailChangeEvent } from "../../engine";
import type { ChangeListener, MailProvider } from "./MailProvider";

const LATENCY_MS = 30;

const pause = (ms: number) =>
  new Promise<void>((resolve) => {
    setTimeout(resolve, ms);
  });

export class DemoMailProvider implements MailProvider {
  private state: DemoMailbox | null = null;
  private readonly listeners = new Set<ChangeListener>();

  constructor(
    private readonly now: () => number = Date.now,
    private readonly latencyMs = LATENCY_MS,
  ) {}

  readonly scope = () => "demo";
  readonly ready = () => true;

  /** Back to the data set as a fresh start finds it. */
  resetFixtures(): void {
    this.state = null;
  }

  private mailbox(): DemoMailbox {
    this.state ??= call("demo.load", { now: this.now() });
    return this.state;
  }

  private apply(change: { state: DemoMailbox; events: MailChangeEvent[] }): void {
    this.state = change.state;
    for (const event of change.events) for (const listener of this.listeners) listener(event);
  }

  async fetchThreads(folder: string, limit = 100) {
    await pause(this.latencyMs);
    return call("demo.threads", { state: this.mailbox(), folder, limit });
  }

  async markRead(messageId: string, read: boolean) {
    await pause(this.latencyMs);
    this.apply(call("demo.markRead", { state: this.mailbox(), id: messageId, read }));
  }

  subscribeToChanges(listener: ChangeListener) {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }
}
