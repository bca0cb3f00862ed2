// The send flow every composer calls: validation, the undo window, send later, failures kept as
// recovery drafts, sounds and notices. A mail waiting to go out is kept as a scheduled draft until
// the provider has taken it, so neither undo, a failure nor a restart loses it or sends it twice.

import { call } from "../../engine";
import { playCue } from "../../host/sounds";
import { t } from "../../i18n";
import { currentMailProvider, draftRepo } from "../../mail";
import { appQueryClient } from "../../storage/queryCache/queryClient";
import { toasts } from "../../toast/ToastStore";
import { useComposerStore } from "../composerStore";
import { recordContacts } from "../contacts";
import { keepReplyFromDraft } from "../inlineKeep";
import { editDraft } from "../openDraft";
import type { ComposedMail } from "../types";
import { confirmSend } from "./confirm";
import { language, sendSoundOn, undoWindowMs, warnOnReplyAll } from "./context";
import { setFollowUpOverride } from "./followUpOverride";
import { keepPending, keepRecovery, keptDraft, offerAsDraft, type PendingSend } from "./kept";
import { laterText } from "./laterChoices";
import { type Prepared, prepareMail, SendRefused } from "./prepare";
import { SendQueue } from "./queue";
import { resumeWaiting } from "./resume";

export { setFollowUpOverride, takeFollowUpOverride } from "./followUpOverride";
export { type ModalDraftInput, saveModalDraft } from "./modalDraft";

/** "kept": stopped before anything was queued or the send failed; the composer stays open. */
export type SendResult = "sent" | "queued" | "kept";

export interface SendUi {
  /** Closes the composer; called when the mail is safely queued or sent. */
  close: () => void;
}

export const NOTICE_MS = {
  noRecipient: 2200,
  addRecipient: 2500,
  refused: 5200,
  laterLimit: 4000,
  cancelled: 2500,
  sent: 2200,
  failed: 15_000,
} as const;

export interface SendJob {
  /** The draft that holds the mail while it waits, and after a failure. */
  draftId: string;
  mail: ComposedMail;
  prepared: Prepared;
}

const queue = new SendQueue();
/** The queue entry of each waiting mail, by its draft id, and what a cancel does with it. */
const waiting = new Map<string, { entry: string; then: "edit" | "keep" }>();

/** Sends waiting in the undo window or for their send-later time, or on their way. */
export function pendingSendCount(): number {
  return queue.pending;
}

function notice(message: string, durationMs: number): void {
  toasts.push({ message, durationMs });
}

function refreshThreadLists(): void {
  void appQueryClient().invalidateQueries({ queryKey: ["threads"] });
}

function recordFollowUp(job: SendJob): void {
  const { followUp, threadId, composer } = job.mail;
  const first = job.prepared.message.to[0] ?? job.prepared.message.cc[0];
  if (followUp === "default" || !first) return;
  setFollowUpOverride(
    first.email,
    job.prepared.message.subject,
    followUp === "none" ? null : followUp,
    composer === "inline" ? threadId : undefined,
  );
}

function afterSent(job: SendJob): void {
  refreshThreadLists();
  const serverDraft = job.mail.removeServerDraftThreadIdAfterSend;
  if (serverDraft) {
    currentMailProvider()
      .trash(serverDraft)
      .catch((error: unknown) => console.warn("[tarvel] serverconcept niet verwijderd", error));
  }
  if (sendSoundOn()) void playCue("send");
  notice(t("send.sent"), NOTICE_MS.sent);
}

const errorText = (error: unknown) =>
  error instanceof Error ? error.message : typeof error === "string" ? error : "";

async function failed(job: SendJob, error: unknown): Promise<void> {
  console.warn("[tarvel] Send failed", error);
  const saved = await keepRecovery(job.draftId, job.mail, job.prepared).catch(() => false);
  refreshThreadLists();
  toasts.push({
    message: call("send.failureNotice", {
      error: errorText(error),
      draftSaved: saved,
      language: language(),
    }),
    durationMs: NOTICE_MS.failed,
    actionLabel: t("send.retry"),
    // A retry goes at once, without a new undo window.
    undo: () => void deliver(job),
  });
}

/** Hands the mail to the provider; on success its draft goes, on failure it is kept. */
export function deliver(job: SendJob): Promise<boolean> {
  return queue.track(async () => {
    recordFollowUp(job);
    try {
      await currentMailProvider().sendMail(job.prepared.message, [], {
        mode: "now",
        scheduledAt: null,
        serializedAttachments: job.prepared.serialized,
      });
    } catch (error) {
      await failed(job, error);
      return false;
    }
    if (keptDraft(job.draftId)) draftRepo.remove(job.draftId);
    afterSent(job);
    return true;
  });
}

const sendLaterTime = (ms: number) => laterText(ms, language());

/** Undo took the mail back: the composer opens with all of it, and the waiting draft goes. */
function takeBack(job: SendJob, kind: PendingSend["kind"]): void {
  const draft = keptDraft(job.draftId);
  const { threadId, composer } = job.mail;
  if (draft && composer === "inline" && threadId !== useComposerStore.getState().dockThreadId) {
    // The user has moved on: the reply waits in its own thread, offered when that opens again.
    keepReplyFromDraft(draft, { ...job.mail, draftId: job.draftId });
    notice(t(kind === "later" ? "send.laterCancelled" : "send.undoCancelled"), NOTICE_MS.cancelled);
    return;
  }
  // A mail resumed after a restart holds its files only in the draft database.
  const holdsFiles = job.mail.attachments.every((a) => a.dataUrl || a.objectUrl);
  // A dialog's own draft, or one whose files live only there, stays a draft; a waiting copy made
  // for the send goes.
  if (draft && (job.mail.draftId === job.draftId || !holdsFiles)) offerAsDraft(draft);
  else if (draft) draftRepo.remove(job.draftId);
  notice(t(kind === "later" ? "send.laterCancelled" : "send.undoCancelled"), NOTICE_MS.cancelled);
  useComposerStore.getState().reopen(holdsFiles ? job.mail : { ...job.mail, draftId: job.draftId });
}

/** Cancelled from the list of planned mails: it stays in Concepten, nothing is reopened. */
function keepAsDraft(draftId: string): void {
  const draft = keptDraft(draftId);
  if (draft) offerAsDraft(draft);
  notice(t("send.laterCancelled"), NOTICE_MS.cancelled);
}

/**
 * Takes a planned mail back before its time: "edit" reopens its composer, "keep" leaves it as a
 * draft in Concepten. False when no mail waits under that draft.
 */
export function cancelPlanned(draftId: string, then: "edit" | "keep"): boolean {
  const entry = waiting.get(draftId);
  if (entry) {
    entry.then = then;
    return queue.cancel(entry.entry);
  }
  // Not waiting in this run (its start was refused): it becomes an ordinary draft all the same.
  const draft = keptDraft(draftId);
  if (!draft) return false;
  offerAsDraft(draft);
  if (then === "edit") editDraft(draftId);
  return true;
}

/** Waits `delayMs` (undo window or send-later time) with a notice that can take the mail back. */
export async function schedule(
  job: SendJob,
  delayMs: number,
  kind: PendingSend["kind"],
  noticeMs: number,
  keep = true,
): Promise<void> {
  const sendAt = Date.now() + delayMs;
  if (keep) await keepPending(job.draftId, job.mail, job.prepared, sendAt, kind);
  const entry = queue.enqueue(
    delayMs,
    async () => {
      waiting.delete(job.draftId);
      toasts.dismiss(noticeId);
      await deliver(job);
    },
    () => {
      const how = waiting.get(job.draftId)?.then ?? "edit";
      waiting.delete(job.draftId);
      toasts.dismiss(noticeId);
      if (how === "keep") keepAsDraft(job.draftId);
      else takeBack(job, kind);
    },
  );
  waiting.set(job.draftId, { entry, then: "edit" });
  const message =
    kind === "undo"
      ? t("send.undoNotice", { seconds: Math.round(delayMs / 1000) })
      : t(job.mail.composer === "modal" ? "send.laterNoticeModal" : "send.laterNotice", {
          message: sendLaterTime(sendAt),
        });
  const noticeId = toasts.push({
    message,
    durationMs: noticeMs,
    undo: () => void queue.cancel(entry),
  });
}

function sendAtOf(mail: ComposedMail): number | null {
  if (!mail.sendAt) return null;
  const ms = Date.parse(mail.sendAt);
  return Number.isFinite(ms) ? ms : null;
}

function laterPlan(mail: ComposedMail) {
  const sendAt = sendAtOf(mail);
  return sendAt === null ? null : call("send.laterPlan", { now: Date.now(), sendAt });
}

function newDraftId(): string {
  return globalThis.crypto.randomUUID();
}

export async function sendComposed(mail: ComposedMail, ui: SendUi): Promise<SendResult> {
  const modal = mail.composer === "modal";
  if (modal ? mail.to.length === 0 : mail.to.length + mail.cc.length === 0) {
    if (modal) notice(t("send.addRecipient"), NOTICE_MS.addRecipient);
    else notice(t("send.noRecipient"), NOTICE_MS.noRecipient);
    return "kept";
  }
  if (laterPlan(mail)?.kind === "refused") {
    notice(t("send.laterLimit"), NOTICE_MS.laterLimit);
    return "kept";
  }
  let prepared: Prepared;
  try {
    prepared = await prepareMail(mail);
  } catch (error) {
    const text = error instanceof SendRefused ? error.message : t("send.attachmentUnreadable");
    notice(text, NOTICE_MS.refused);
    return "kept";
  }
  recordContacts([...mail.to, ...mail.cc]);
  const question = call("send.replyAllWarning", {
    to: mail.to.length,
    cc: mail.cc.length,
    enabled: warnOnReplyAll(),
    language: language(),
  });
  if (question !== null && !(await confirmSend(question))) return "kept";

  const job: SendJob = { draftId: mail.draftId ?? newDraftId(), mail, prepared };
  // Asked again: the question may have been open for a while.
  const plan = laterPlan(mail);
  if (plan?.kind === "refused") {
    notice(t("send.laterLimit"), NOTICE_MS.laterLimit);
    return "kept";
  }
  if (plan?.kind === "later") {
    await schedule(job, plan.delayMs, "later", plan.noticeMs);
    ui.close();
    return "queued";
  }
  const windowMs = undoWindowMs();
  if (windowMs > 0) {
    await schedule(job, windowMs, "undo", windowMs);
    ui.close();
    return "queued";
  }
  // No undo window: the dialog closes at once, the inline composer only after it went.
  if (modal) ui.close();
  const sent = await deliver(job);
  if (sent && !modal) ui.close();
  return sent ? "sent" : "kept";
}

/** At start: mails that were waiting go out at their time, or are offered when it has passed. */
export function resumeWaitingSends(now = Date.now()): Promise<void> {
  return resumeWaiting(now, { schedule, deliver, sendLaterTime }).catch((error: unknown) => {
    console.warn("[tarvel] wachtende verzendingen niet hervat", error);
  });
}

/** For tests: forget waiting sends without sending them. */
export function resetSendQueueForTest(): void {
  queue.clear();
  waiting.clear();
}
