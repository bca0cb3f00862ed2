// The built-in mailbox for a guest without any connected mailbox: the engine holds its rules as
// a state machine, this adapter keeps the state, waits a simulated latency before each operation
// and hands the engine's change events to the listeners.

import { call, demoFolders, EngineError, type MailChangeEvent as EngineEvent } from "../../engine";
import { NotFoundError } from "../../service/providerError";
import {
  AttachmentFetchError,
  type AttachmentFile,
  type MailListener,
  type MailProvider,
  type OutgoingMail,
  type SendOptions,
  type SpamNewsletterReport,
} from "../provider";
import type { Attachment, Folder, MailChangeEvent, Message, Thread } from "../types";

type DemoState = ReturnType<typeof load>;

/** A base64 data URL as bytes; null when it is not one. */
function dataUrlBlob(url: string, fallbackType: string): Blob | null {
  const match = /^data:([^;,]*)(;[^,]*)?,(.*)$/s.exec(url);
  if (!match || !(match[2] ?? "").includes(";base64")) return null;
  try {
    const text = atob(match[3] ?? "");
    const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
    return new Blob([bytes], { type: match[1] || fallbackType });
  } catch {
    return null;
  }
}

const load = () => call("demo.load", { now: Date.now() });

/** The engine's not_found becomes the provider's NotFoundError with the engine's text. */
function engine<T>(run: () => T): T {
  try {
    return run();
  } catch (error) {
    if (error instanceof EngineError && error.code === "not_found") {
      throw new NotFoundError(error.message);
    }
    throw error;
  }
}

export class DemoMailProvider implements MailProvider {
  readonly kind = "demo" as const;
  private state: DemoState = load();
  private readonly listeners = new Set<MailListener>();

  /** `latencyMs` 0 or less: no wait. */
  constructor(private readonly latencyMs = 30) {}

  isConnected(): boolean {
    return true;
  }

  /** Back to the data set as it is at first use. */
  resetFixtures(): void {
    this.state = load();
  }

  private async wait(): Promise<void> {
    if (this.latencyMs <= 0) return;
    await new Promise((done) => setTimeout(done, this.latencyMs));
  }

  private apply(change: { state: DemoState; events: EngineEvent[] }): void {
    this.state = change.state;
    for (const event of change.events) {
      for (const listener of [...this.listeners]) listener(event as MailChangeEvent);
    }
  }

  subscribeToChanges(listener: MailListener): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  async listFolders(): Promise<Folder[]> {
    await this.wait();
    return structuredClone(demoFolders) as Folder[];
  }

  async fetchThreads(folder: string, limit = 100): Promise<Thread[]> {
    await this.wait();
    return call("demo.threads", { state: this.state, folder, limit }) as Thread[];
  }

  async fetchThread(id: string): Promise<Thread> {
    await this.wait();
    return engine(() => call("demo.thread", { state: this.state, id })) as Thread;
  }

  async fetchMail(id: string): Promise<Message> {
    await this.wait();
    const [mail] = engine(() => call("demo.mails", { state: this.state, ids: [id] }));
    return mail as Message;
  }

  refetchMailContent(id: string): Promise<Message> {
    return this.fetchMail(id);
  }

  /** The demo keeps the files it was given: a data URL's bytes, or the composer's local file. */
  async getAttachment(messageId: string, attachmentId: string): Promise<AttachmentFile> {
    await this.wait();
    const mail = await this.fetchMail(messageId).catch(() => null);
    const file = mail?.attachments.find((a) => a.id === attachmentId);
    if (!file) throw new AttachmentFetchError(404);
    if (file.dataUrl) {
      const blob = dataUrlBlob(file.dataUrl, file.mimeType);
      if (blob) return { blob, responseType: blob.type };
    }
    if (file.objectUrl) {
      const response = await fetch(file.objectUrl).catch(() => null);
      if (response?.ok) return { blob: await response.blob(), responseType: file.mimeType };
    }
    throw new AttachmentFetchError(404);
  }

  async sendMail(
    mail: OutgoingMail,
    attachments: Attachment[] = [],
    options: SendOptions = { mode: "now", scheduledAt: null },
  ): Promise<Message> {
    await this.wait();
    const change = call("demo.send", {
      state: this.state,
      mail: {
        to: mail.to,
        cc: mail.cc,
        bcc: mail.bcc,
        subject: mail.subject,
        bodyHtml: mail.bodyHtml,
        bodyText: mail.bodyText,
        ...(mail.inReplyToMailId ? { inReplyToMailId: mail.inReplyToMailId } : {}),
        attachments: mail.attachments ?? attachments,
      },
      mode: options.mode,
      now: Date.now(),
    });
    this.apply(change);
    return change.message as Message;
  }

  async markRead(id: string, read: boolean): Promise<void> {
    await this.wait();
    this.apply(engine(() => call("demo.markRead", { state: this.state, id, read })));
  }

  private async move(
    threadId: string,
    to: "archive" | "trash" | "spam" | "restore" | "spamNewsletter",
  ) {
    await this.wait();
    const change = engine(() => call("demo.move", { state: this.state, threadId, to }));
    this.apply(change);
    return change.report;
  }

  async archive(threadId: string): Promise<void> {
    await this.move(threadId, "archive");
  }

  async trash(threadId: string): Promise<void> {
    await this.move(threadId, "trash");
  }

  async spam(threadId: string): Promise<void> {
    await this.move(threadId, "spam");
  }

  async restoreToInbox(threadId: string): Promise<void> {
    await this.move(threadId, "restore");
  }

  async spamNewsletter(threadId: string): Promise<SpamNewsletterReport> {
    const report = await this.move(threadId, "spamNewsletter");
    if (!report) throw new Error("demo: geen rapport van spamNewsletter");
    return report;
  }

  private async label(mailId: string, label: string, add: boolean): Promise<void> {
    await this.wait();
    this.apply(engine(() => call("demo.label", { state: this.state, mailId, label, add })));
  }

  addLabel(id: string, label: string): Promise<void> {
    return this.label(id, label, true);
  }

  removeLabel(id: string, label: string): Promise<void> {
    return this.label(id, label, false);
  }
}
