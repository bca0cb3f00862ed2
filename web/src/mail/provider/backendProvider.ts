// Mail of connected Gmail and Outlook mailboxes through the service's /mail protocol: every
// address, error text and timing rule comes from the engine; this file sends, listens and waits.

import { call, type EngineArgs, mailStream } from "../../engine";
import { serviceBaseUrl } from "../../service/baseUrl";
import { getSessionToken } from "../../service/sessionToken";
import { mailCredentials } from "./mailContext";
import {
  type ChangeListener,
  type FetchThreadsOptions,
  type MailProvider,
  ProviderError,
} from "./MailProvider";

type RequestArgs = EngineArgs<"mail.request">;

/** Sends one /mail call; a failure becomes a ProviderError with the engine's text for it. */
async function mailRequest<T>(args: RequestArgs): Promise<T> {
  const request = call("mail.request", args);
  if (request === null) return [] as T;
  const headers = new Headers({ "Content-Type": "application/json" });
  const token = getSessionToken();
  if (token !== null) headers.set("Authorization", `Bearer ${token}`);
  const response = await fetch(`${serviceBaseUrl()}${request.path}`, {
    method: request.method,
    headers,
    credentials: "include",
    ...(request.body === undefined ? {} : { body: JSON.stringify(request.body) }),
  });
  const text = await response.text();
  if (!response.ok) {
    const { code, message } = call("mail.serviceError", { status: response.status, body: text });
    throw new ProviderError(message, code);
  }
  return (text === "" ? {} : JSON.parse(text)) as T;
}

export class BackendMailProvider implements MailProvider {
  private alignedSessionKey: string | null = null;
  private readonly listeners = new Set<ChangeListener>();
  private stream: EventSource | null = null;
  private notifyTimer: ReturnType<typeof setTimeout> | null = null;
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  private watchdogTimer: ReturnType<typeof setInterval> | null = null;
  private reconnectAttempt = 0;
  private lastEventMs = 0;
  private serverSendsPings = false;

  readonly scope = () => {
    const { kind, connectionId } = mailCredentials();
    return `${kind}:${connectionId}`;
  };

  readonly ready = () => mailCredentials().error === null;

  /** The mailbox session for the active account; connects again when it changed. */
  ensureMailSession(): { kind: string; conn: string } {
    const credentials = mailCredentials();
    if (credentials.error)
      throw new ProviderError(credentials.error.message, credentials.error.code);
    const conn = credentials.connectionId;
    if (this.alignedSessionKey !== credentials.sessionKey) {
      const key = credentials.sessionKey;
      this.alignedSessionKey = key;
      // Not awaited: the lists answer from what the service has while it fetches news.
      mailRequest({ call: "sync", kind: credentials.kind, ...(conn ? { conn } : {}) }).then(
        () => {
          if (this.alignedSessionKey === key) this.notifyAll();
        },
        () => {
          if (this.alignedSessionKey === key) this.alignedSessionKey = null;
        },
      );
    }
    return { kind: credentials.kind, conn };
  }

  /** Forgets the session so that the next call connects again (after a disconnect). */
  invalidateAlignment(): void {
    this.alignedSessionKey = null;
  }

  async fetchThreads(
    folder: string,
    limit = mailStream.pageSize,
    options: FetchThreadsOptions = {},
  ) {
    const { kind, conn } = this.ensureMailSession();
    return mailRequest<EngineArgs<"mail.mergePages">["pages"][number]>({
      call: "threads",
      kind,
      folder,
      limit,
      ...(conn ? { conn } : {}),
      ...(options.connectionId ? { connectionId: options.connectionId } : {}),
      ...(options.outlookSubfolderId ? { outlookSubfolderId: options.outlookSubfolderId } : {}),
      ...(options.before ? { before: options.before } : {}),
    }).then((page) => [...page]);
  }

  async markRead(messageId: string, read: boolean) {
    this.ensureMailSession();
    await mailRequest({ call: "read", messageId, isRead: read });
  }

  subscribeToChanges(listener: ChangeListener) {
    this.listeners.add(listener);
    if (this.listeners.size === 1) this.startSync();
    return () => {
      this.listeners.delete(listener);
      if (this.listeners.size === 0) this.stopSync();
    };
  }

  /** One change event for every listener, at most one per coalescing window. */
  private notifyAll(): void {
    if (this.notifyTimer !== null) return;
    this.notifyTimer = setTimeout(() => {
      this.notifyTimer = null;
      for (const listener of this.listeners) listener({ type: "mail-removed", mailId: "__sync__" });
    }, mailStream.notifyDelayMs);
  }

  private startSync(): void {
    this.openStream();
    this.watchdogTimer ??= setInterval(() => this.checkWatchdog(), mailStream.watchdogIntervalMs);
  }

  private stopSync(): void {
    this.stream?.close();
    this.stream = null;
    for (const timer of [this.reconnectTimer, this.notifyTimer])
      if (timer !== null) clearTimeout(timer);
    if (this.watchdogTimer !== null) clearInterval(this.watchdogTimer);
    this.reconnectTimer = this.notifyTimer = this.watchdogTimer = null;
    this.reconnectAttempt = 0;
    this.serverSendsPings = false;
  }

  private openStream(): void {
    this.stream?.close();
    const token = getSessionToken();
    const request = call("mail.request", {
      call: "events",
      ...(token === null ? {} : { accessToken: token }),
    });
    if (request === null) return;
    const stream = new EventSource(`${serviceBaseUrl()}${request.path}`, { withCredentials: true });
    this.stream = stream;
    this.lastEventMs = Date.now();
    const heard = () => {
      this.lastEventMs = Date.now();
      this.reconnectAttempt = 0;
    };
    stream.addEventListener("hello", heard);
    stream.addEventListener("ping", () => {
      heard();
      this.serverSendsPings = true;
    });
    stream.addEventListener("mail.new", () => {
      heard();
      this.notifyAll();
    });
    stream.onerror = () => {
      if (this.stream !== stream) return;
      stream.close();
      this.stream = null;
      this.scheduleReconnect();
    };
  }

  private scheduleReconnect(): void {
    if (this.reconnectTimer !== null || this.listeners.size === 0) return;
    const delay = call("mail.reconnectDelay", { attempt: this.reconnectAttempt++ });
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      this.openStream();
    }, delay);
  }

  private checkWatchdog(): void {
    const { action } = call("mail.watchdog", {
      now: Date.now(),
      lastEventMs: this.lastEventMs,
      serverSendsPings: this.serverSendsPings,
      reconnectPending: this.reconnectTimer !== null,
      streamOpen: this.stream !== null,
    });
    if (action === "none") return;
    this.stream?.close();
    this.stream = null;
    if (action === "forceReconnect") this.openStream();
    else this.scheduleReconnect();
  }
}
