// The drafts a send keeps of its mail. While it waits (undo window or send later) the mail is a
// scheduled draft holding what goes out, so a restart can still send it or offer it; after a
// failure it is an ordinary draft in Concepten. The same id serves both, so one mail is one draft.

import { call, type SerializedAttachment } from "../../engine";
import { type Attachment, draftRepo, type OutgoingMail, saveDraftAttachments } from "../../mail";
import type { ComposedMail } from "../types";
import { activeAccountId } from "./context";
import type { Prepared } from "./prepare";

export interface PendingSend {
  message: OutgoingMail & { attachments: Attachment[] };
  /** When it goes out (ms). */
  sendAt: number;
  kind: "undo" | "later";
  /** The composer's content, to reopen it; attachments without their bytes. */
  composed: ComposedMail;
  /** The bytes of every attachment are in the draft database. */
  attachmentsKept: boolean;
}

type Draft = ReturnType<typeof draftRepo.list>[number];
export type KeptDraft = Draft & { pendingSend?: PendingSend };

const iso = (ms: number) => new Date(ms).toISOString();

function slim(mail: ComposedMail): ComposedMail {
  return {
    ...mail,
    attachments: mail.attachments.map((a) => {
      const { dataUrl, objectUrl, ...rest } = a;
      void dataUrl;
      void objectUrl;
      return rest;
    }),
  };
}

function record(id: string, mail: ComposedMail, prepared: Prepared, scheduledAt?: number): Draft {
  return call("send.keptDraft", {
    id,
    accountId: activeAccountId(),
    ...(mail.inReplyToMailId || prepared.message.inReplyToMailId
      ? { inReplyToMailId: mail.inReplyToMailId ?? prepared.message.inReplyToMailId }
      : {}),
    to: prepared.message.to,
    cc: prepared.message.cc,
    subject: prepared.message.subject,
    bodyText: mail.bodyText,
    attachments: prepared.message.attachments,
    savedAt: iso(Date.now()),
    ...(scheduledAt === undefined ? {} : { scheduledAt: iso(scheduledAt) }),
  });
}

async function saveBytes(id: string, list: SerializedAttachment[]): Promise<boolean> {
  try {
    await saveDraftAttachments(id, list);
    return true;
  } catch (error) {
    console.warn("[tarvel] bijlagen van concept niet bewaard", error);
    return false;
  }
}

/** Keeps a waiting mail as a scheduled draft; answers whether it was stored. */
export async function keepPending(
  id: string,
  mail: ComposedMail,
  prepared: Prepared,
  sendAt: number,
  kind: PendingSend["kind"],
): Promise<boolean> {
  const attachmentsKept = await saveBytes(id, prepared.serialized);
  const pendingSend: PendingSend = {
    message: prepared.message,
    sendAt,
    kind,
    composed: slim(mail),
    attachmentsKept,
  };
  const draft: KeptDraft = { ...record(id, mail, prepared, sendAt), pendingSend };
  return draftRepo.upsertChecked(draft);
}

/**
 * Keeps a mail that failed to send as a draft in Concepten; answers whether it was stored. The
 * waiting copy stays with it, so "Probeer opnieuw" after a restart of the screen still works.
 */
export async function keepRecovery(
  id: string,
  mail: ComposedMail,
  prepared: Prepared,
): Promise<boolean> {
  const bytes = await saveBytes(id, prepared.serialized);
  const saved = draftRepo.upsertChecked(record(id, mail, prepared));
  return saved && bytes;
}

export function keptDraft(id: string): KeptDraft | undefined {
  return draftRepo.get(id);
}

/** Mails that were waiting to go out when the program last ran. */
export function waitingDrafts(): (KeptDraft & { pendingSend: PendingSend })[] {
  return (draftRepo.list() as KeptDraft[]).filter(
    (d): d is KeptDraft & { pendingSend: PendingSend } =>
      d.status === "scheduled" && d.pendingSend !== undefined,
  );
}

/** A waiting mail offered to the user becomes an ordinary draft: visible, never sent by itself. */
export function offerAsDraft(draft: KeptDraft): void {
  const { pendingSend, ...plain } = draft;
  void pendingSend;
  draftRepo.upsert({
    ...plain,
    status: "editing",
    scheduledAt: null,
    lastSavedAt: iso(Date.now()),
  });
}
