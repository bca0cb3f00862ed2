// Mails that were waiting to go out when the program last ended. One whose time is still ahead
// goes out at its time; one whose time passed while the program was closed is never sent late on
// its own: it becomes a draft in Concepten and is offered ("Nu verzenden" / "Bewerken").

import type { SerializedAttachment } from "../../engine";
import { t } from "../../i18n";
import { loadDraftAttachments, storedDraftAttachments } from "../../mail";
import { toasts } from "../../toast/ToastStore";
import { useComposerStore } from "../composerStore";
import type { SendJob } from "./index";
import { type KeptDraft, offerAsDraft, type PendingSend, waitingDrafts } from "./kept";

const OFFER_MS = 60_000;
const LATER_NOTICE_MAX_MS = 28_000;

interface Flow {
  schedule: (
    job: SendJob,
    delayMs: number,
    kind: PendingSend["kind"],
    noticeMs: number,
    keep?: boolean,
  ) => Promise<void>;
  deliver: (job: SendJob) => Promise<boolean>;
  sendLaterTime: (ms: number) => string;
}

type Waiting = KeptDraft & { pendingSend: PendingSend };

function jobOf(draft: Waiting, serialized: SerializedAttachment[]): SendJob {
  const { message, composed } = draft.pendingSend;
  return { draftId: draft.id, mail: composed, prepared: { message, serialized } };
}

/** The stored bytes, only when every attachment of the mail is there. */
async function completeBytes(draft: Waiting): Promise<SerializedAttachment[] | null> {
  if (!draft.pendingSend.attachmentsKept) return null;
  const list = await storedDraftAttachments(draft.id).catch(() => null);
  return list?.length === draft.pendingSend.message.attachments.length ? list : null;
}

async function edit(draft: Waiting): Promise<void> {
  const files = await loadDraftAttachments(draft.id).catch(() => []);
  useComposerStore.getState().reopen({
    ...draft.pendingSend.composed,
    attachments: files.map((a) => ({ ...a, isInline: a.isInline ?? false })),
    draftId: draft.id,
  });
}

function offer(draft: Waiting, flow: Flow, bytes: SerializedAttachment[] | null): void {
  offerAsDraft(draft);
  const values = {
    name: draft.pendingSend.message.subject,
    message: flow.sendLaterTime(draft.pendingSend.sendAt),
  };
  toasts.push({
    message: t(bytes ? "send.overdue" : "send.overdueMissing", values),
    durationMs: OFFER_MS,
    ...(bytes
      ? { actionLabel: t("send.sendNow"), undo: () => void flow.deliver(jobOf(draft, bytes)) }
      : {}),
  });
  toasts.push({
    message: `“${values.name}”`,
    durationMs: OFFER_MS,
    actionLabel: t("send.edit"),
    undo: () => void edit(draft),
  });
}

export async function resumeWaiting(now: number, flow: Flow): Promise<void> {
  for (const draft of waitingDrafts()) {
    const bytes = await completeBytes(draft);
    const { sendAt, kind } = draft.pendingSend;
    const ahead = sendAt - now;
    if (ahead > 0 && bytes) {
      const noticeMs = kind === "later" ? Math.min(ahead, LATER_NOTICE_MAX_MS) : ahead;
      await flow.schedule(jobOf(draft, bytes), ahead, kind, noticeMs, false);
    } else {
      offer(draft, flow, bytes);
    }
  }
}
