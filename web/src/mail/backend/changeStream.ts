// The background sync: the service's change stream (hello, mail.new, ping), reconnects with a
// growing pause, a watchdog for a stream that went quiet, and a check when the window returns
// after a while away. The timings and the watchdog's verdict are the engine's.

import { call, mailStream } from "../../engine";

/** What the sync needs of an EventSource (the browser's, or a stand-in in tests). */
export interface StreamSource {
  addEventListener(type: string, listener: () => void): void;
  onerror: ((event: unknown) => void) | null;
  readonly readyState: number;
  close(): void;
}

const CLOSED = 2;

export interface ChangeStreamOptions {
  /** Opens the stream; may throw. */
  open: () => StreamSource;
  /** Something changed in the mailbox: every list refreshes. */
  notifyAll: () => void;
  now?: () => number;
  /** The window's visibility; absent outside a browser. */
  visibility?: {
    hidden: () => boolean;
    watch: (onChange: () => void) => () => void;
  } | null;
}

function documentVisibility(): ChangeStreamOptions["visibility"] {
  if (typeof document === "undefined") return null;
  return {
    hidden: () => document.visibilityState === "hidden",
    watch: (onChange) => {
      document.addEventListener("visibilitychange", onChange);
      return () => document.removeEventListener("visibilitychange", onChange);
    },
  };
}

export class ChangeStream {
  private source: StreamSource | null = null;
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  private watchdogTimer: ReturnType<typeof setInterval> | null = null;
  private reconnectAttempt = 0;
  private lastEventMs = 0;
  private serverSendsPings = false;
  private hiddenSinceMs: number | null = null;
  private stopVisibility: (() => void) | null = null;
  private readonly now: () => number;
  private readonly visibility: ChangeStreamOptions["visibility"];

  constructor(private readonly options: ChangeStreamOptions) {
    this.now = options.now ?? Date.now;
    this.visibility = options.visibility === undefined ? documentVisibility() : options.visibility;
  }

  get running(): boolean {
    return this.watchdogTimer !== null;
  }

  /** Opens the stream and starts the watchdog; a running sync is left as it is. */
  start(): void {
    if (this.running) return;
    this.watchdogTimer = setInterval(() => this.healthCheck(), mailStream.watchdogIntervalMs);
    this.stopVisibility = this.visibility?.watch(() => this.visibilityChanged()) ?? null;
    this.openStream();
  }

  stop(): void {
    this.stopVisibility?.();
    this.stopVisibility = null;
    this.hiddenSinceMs = null;
    if (this.watchdogTimer !== null) clearInterval(this.watchdogTimer);
    this.watchdogTimer = null;
    if (this.reconnectTimer !== null) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
    this.serverSendsPings = false;
    this.reconnectAttempt = 0;
    this.closeStream();
  }

  private openStream(): void {
    if (this.source) return;
    let source: StreamSource;
    try {
      source = this.options.open();
    } catch {
      this.scheduleReconnect();
      return;
    }
    this.source = source;
    this.lastEventMs = this.now();
    source.addEventListener("hello", () => {
      this.lastEventMs = this.now();
      this.reconnectAttempt = 0;
    });
    source.addEventListener("mail.new", () => {
      this.lastEventMs = this.now();
      this.options.notifyAll();
    });
    source.addEventListener("ping", () => {
      this.lastEventMs = this.now();
      this.serverSendsPings = true;
    });
    source.onerror = () => {
      // An EventSource retries by itself while it is connecting; only a closed one is ours to redo.
      if (source.readyState !== CLOSED || this.source !== source) return;
      console.info("[tarvel] SSE gesloten — plan reconnect");
      this.closeStream();
      this.scheduleReconnect();
    };
  }

  private closeStream(): void {
    this.source?.close();
    this.source = null;
  }

  private scheduleReconnect(): void {
    if (this.reconnectTimer !== null || !this.running) return;
    const delay = call("mail.reconnectDelay", { attempt: this.reconnectAttempt });
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      this.reconnectAttempt += 1;
      this.openStream();
    }, delay);
  }

  /** The watchdog's run: reconnect a missing stream, or one silent for too long. */
  healthCheck(): void {
    const { action, silentSeconds } = call("mail.watchdog", {
      now: this.now(),
      lastEventMs: this.lastEventMs,
      serverSendsPings: this.serverSendsPings,
      reconnectPending: this.reconnectTimer !== null,
      streamOpen: this.source !== null,
    });
    if (action === "none") return;
    if (action === "forceReconnect") {
      console.info(`[tarvel] SSE stil ${silentSeconds}s — forceer reconnect`);
      this.closeStream();
    }
    this.scheduleReconnect();
  }

  private visibilityChanged(): void {
    if (!this.visibility) return;
    if (this.visibility.hidden()) {
      this.hiddenSinceMs = this.now();
      return;
    }
    const since = this.hiddenSinceMs;
    this.hiddenSinceMs = null;
    if (since !== null && this.now() - since >= mailStream.hiddenCheckMs) {
      this.healthCheck();
      this.options.notifyAll();
    }
  }
}
