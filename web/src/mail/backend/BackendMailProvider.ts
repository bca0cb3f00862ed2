// Mail of the mailboxes connected to the user's service account. Every operation first makes
// sure the service's session follows the active mailbox; thread moves run one at a time in call
// order; changes reach the listeners coalesced, and the change stream runs while anyone listens.

import { mailStream } from "../../engine";
import { t } from "../../i18n";
import * as api from "../../service/api";
import { ProviderError } from "../../service/providerError";
import { activeConnectionId, mailboxContext, mailCredentials, sessionToken } from "../mailbox";
import type {
  AttachmentFile,
  MailListener,
  MailProvider,
  OutgoingMail,
  SendOptions,
  SpamNewsletterReport,
  ThreadListOptions,
} from "../provider";
import { cancelAutoRemindersForMove } from "../stores/reminders";
import {
  type Attachment,
  type Folder,
  type MailChangeEvent,
  type Message,
  SYNC_MAIL_ID,
  type Thread,
} from "../types";
import { downloadAttachment, serializeAttachments } from "./attachments";
import { ChangeStream, type StreamSource } from "./changeStream";

type Kind = "gmail" | "outlook";

export interface BackendOptions {
  openStream?: (url: string) => StreamSource;
}

const asThreads = (list: unknown[]) => list as Thread[];

export class BackendMailProvider implements MailProvider {
  readonly kind = "backend" as const;
  private provider: Kind | null = null;
  private alignedSessionKey: string | null = null;
  private readonly listeners = new Set<MailListener>();
  private notifyTimer: ReturnType<typeof setTimeout> | null = null;
  private moves: Promise<unknown> = Promise.resolve();
  private readonly stream: ChangeStream;

  constructor(options: BackendOptions = {}) {
    const open =
      options.openStream ??
      ((url: string) => new EventSource(url, { withCredentials: true }) as StreamSource);
    this.stream = new ChangeStream({
      open: () => open(api.mailEventsUrl(sessionToken())),
      notifyAll: () => this.notifyAll(),
    });
  }

  // The session

  /** Makes the service's session follow the active mailbox; connects when it does not. */
  ensureMailSession(): Kind {
    const credentials = mailCredentials();
    if (credentials.error) throw new ProviderError(credentials.error.message, "AUTH_ERROR");
    const kind = credentials.kind;
    const key = credentials.sessionKey;
    if (this.provider !== kind || this.alignedSessionKey !== key) this.connect(kind, key);
    return kind as Kind;
  }

  async alignSessionToActiveMailbox(): Promise<Kind> {
    await Promise.resolve();
    return this.ensureMailSession();
  }

  invalidateAlignment(): void {
    this.alignedSessionKey = null;
  }

  clearSessionAfterDisconnect(): void {
    this.stopBackgroundSync();
    this.provider = null;
    this.alignedSessionKey = null;
  }

  private connect(kind: string, key: string): void {
    if (kind !== "gmail" && kind !== "outlook") {
      throw new ProviderError(t("mail.unsupportedProvider"), "UNSUPPORTED_PROVIDER");
    }
    if (this.provider !== null && this.provider !== kind) this.stopBackgroundSync();
    this.provider = kind;
    this.alignedSessionKey = key;
    this.stream.start();
    const conn = activeConnectionId();
    api.startMailSync({ kind, ...(conn ? { conn } : {}) }).then(
      () => {
        if (this.alignedSessionKey === key) this.notifyAll();
      },
      () => {
        // The next operation connects again.
        if (this.alignedSessionKey === key) this.alignedSessionKey = null;
      },
    );
  }

  private requireKind(): Kind {
    if (this.provider === null) throw new ProviderError(t("mail.noProvider"), "AUTH_ERROR");
    return this.provider;
  }

  /** A named mailbox is listed as its own kind (a merged list spans Gmail and Outlook). */
  private kindOf(connectionId: string | undefined): Kind {
    const kind = this.requireKind();
    if (!connectionId) return kind;
    const named = mailboxContext().connections.find((c) => c.id === connectionId);
    return named?.provider ?? kind;
  }

  /** The active connection as the `conn` of a call, when there is one. */
  private conn(): { conn?: string } {
    const conn = activeConnectionId(mailboxContext());
    return conn ? { conn } : {};
  }

  // Changes

  subscribeToChanges(listener: MailListener): () => void {
    this.listeners.add(listener);
    if (this.provider !== null) this.stream.start();
    return () => {
      this.listeners.delete(listener);
      if (this.listeners.size === 0) this.stopBackgroundSync();
    };
  }

  private emit(event: MailChangeEvent): void {
    for (const listener of [...this.listeners]) listener(event);
  }

  /** One "the mailbox changed" to every listener, at most once per 250 ms. */
  notifyAll(): void {
    if (this.notifyTimer !== null) return;
    this.notifyTimer = setTimeout(() => {
      this.notifyTimer = null;
      this.emit({ type: "mail-removed", mailId: SYNC_MAIL_ID });
    }, mailStream.notifyDelayMs);
  }

  private stopBackgroundSync(): void {
    if (this.notifyTimer !== null) clearTimeout(this.notifyTimer);
    this.notifyTimer = null;
    this.stream.stop();
  }

  /** For tests and diagnostics: the stream's watchdog run. */
  get changeStream(): ChangeStream {
    return this.stream;
  }

  // Reading

  async listFolders(): Promise<Folder[]> {
    this.ensureMailSession();
    return (await api.listMailFolders({ kind: this.requireKind(), ...this.conn() })) as Folder[];
  }

  async fetchThreads(
    folder: string,
    limit: number = mailStream.pageSize,
    options: ThreadListOptions = {},
  ): Promise<Thread[]> {
    this.ensureMailSession();
    const { connectionId, outlookSubfolderId, before } = options;
    return asThreads(
      await api.listMailThreads({
        kind: this.kindOf(connectionId),
        folder,
        limit,
        ...this.conn(),
        ...(connectionId ? { connectionId } : {}),
        ...(outlookSubfolderId ? { outlookSubfolderId } : {}),
        ...(before ? { before } : {}),
      }),
    );
  }

  async fetchThread(id: string): Promise<Thread> {
    this.ensureMailSession();
    return (await api.readMailThread(id)) as unknown as Thread;
  }

  async fetchThreadMails(id: string): Promise<Message[]> {
    return (await this.fetchThread(id)).messages ?? [];
  }

  async fetchMail(id: string): Promise<Message> {
    this.ensureMailSession();
    return (await api.readMailMessage(id)) as Message;
  }

  async refetchMailContent(id: string): Promise<Message> {
    this.ensureMailSession();
    return (await api.refetchMailMessage(id)) as Message;
  }

  async getAttachment(
    messageId: string,
    attachmentId: string,
    options: { inline?: boolean } = {},
  ): Promise<AttachmentFile> {
    this.ensureMailSession();
    return downloadAttachment(messageId, attachmentId, options.inline ?? false);
  }

  async searchThreads(query: string, options: { limit?: number } = {}): Promise<Thread[]> {
    if (query.trim() === "") return [];
    this.ensureMailSession();
    return asThreads(await api.searchMailThreads({ q: query, ...options, ...this.conn() }));
  }

  async searchThreadsDeep(
    query: string,
    options: { connectionId?: string; limit?: number } = {},
  ): Promise<Thread[]> {
    // Too short or without a mailbox: the engine asks nothing and this finds nothing.
    this.ensureMailSession();
    return asThreads(await api.deepSearchMailThreads({ q: query, ...options }));
  }

  async backfillAttachmentText(options: { connectionId?: string; limit?: number } = {}) {
    this.ensureMailSession();
    return api.backfillAttachmentText({ ...options, ...this.conn() });
  }

  // Sending and marks

  async sendMail(
    mail: OutgoingMail,
    attachments: Attachment[] = [],
    options: SendOptions = { mode: "now", scheduledAt: null },
  ): Promise<Message> {
    this.ensureMailSession();
    const kind = this.requireKind();
    const serialized = options.serializedAttachments ?? (await serializeAttachments(attachments));
    const sent = (await api.sendMailMessage(
      { kind, ...this.conn() },
      {
        to: mail.to,
        cc: mail.cc,
        bcc: mail.bcc,
        subject: mail.subject,
        bodyHtml: mail.bodyHtml,
        bodyText: mail.bodyText,
        inReplyToMailId: mail.inReplyToMailId ?? null,
        forwardSourceMailId: mail.forwardSourceMailId ?? null,
        mode: options.mode,
        scheduledAt: options.scheduledAt,
        attachments: serialized,
      },
    )) as Message;
    this.emit({ type: "mail-added", mail: sent });
    return sent;
  }

  async markRead(id: string, read: boolean): Promise<void> {
    this.ensureMailSession();
    await api.markMailRead(id, read);
    this.notifyAll();
  }

  async addLabel(id: string, label: string): Promise<void> {
    this.ensureMailSession();
    await api.changeMailLabel(id, { addLabel: label });
    this.notifyAll();
  }

  async removeLabel(id: string, label: string): Promise<void> {
    this.ensureMailSession();
    await api.changeMailLabel(id, { removeLabel: label });
    this.notifyAll();
  }

  // Thread moves: one queue, in call order, whatever became of the one before.

  private enqueue<T>(run: () => Promise<T>): Promise<T> {
    const next = this.moves.then(run, run);
    this.moves = next.catch(() => undefined);
    return next;
  }

  private move(threadId: string, move: api.ThreadMove): Promise<void> {
    return this.enqueue(async () => {
      this.ensureMailSession();
      await api.moveMailThread(threadId, move);
      if (move !== "restore") cancelAutoRemindersForMove(threadId, move);
      this.notifyAll();
    });
  }

  archive(threadId: string): Promise<void> {
    return this.move(threadId, "archive");
  }

  trash(threadId: string): Promise<void> {
    return this.move(threadId, "trash");
  }

  spam(threadId: string): Promise<void> {
    return this.move(threadId, "spam");
  }

  restoreToInbox(threadId: string): Promise<void> {
    return this.move(threadId, "restore");
  }

  spamNewsletter(threadId: string): Promise<SpamNewsletterReport> {
    return this.enqueue(async () => {
      this.ensureMailSession();
      const report = await api.reportNewsletterAsSpam(threadId);
      this.notifyAll();
      return report;
    });
  }
}
