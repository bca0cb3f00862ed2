// Opening a draft in the compose dialog: a local one from the draft store, one the mailbox holds
// from its latest message (its server copy goes to the trash once the mail is sent).

import { t } from "../i18n";
import { currentMailProvider, DRAFT_THREAD_PREFIX, draftRepo, type Message } from "../mail";
import { toasts } from "../toast/ToastStore";
import { useComposerStore } from "./composerStore";

const LOAD_FAILED_MS = 3000;

const join = (list: { email: string }[]) => list.map((p) => p.email).join(", ");

/** Opens a local draft in the dialog; false when no such draft is stored. */
export function editDraft(draftId: string): boolean {
  const draft = draftRepo.get(draftId);
  if (!draft) return false;
  useComposerStore.getState().openModal({
    to: join(draft.to),
    cc: join(draft.cc),
    subject: draft.subject,
    body: draft.bodyText,
    editingDraftId: draft.id,
    // The text was saved with its signature already in it.
    signatureOnSendOnly: true,
    ...(draft.inReplyToMailId ? { replyTo: draft.inReplyToMailId } : {}),
  });
  return true;
}

/** Every message of a thread, from the provider. */
export async function threadMessages(threadId: string): Promise<Message[]> {
  const provider = currentMailProvider();
  if (provider.fetchThreadMails) return provider.fetchThreadMails(threadId);
  const thread = await provider.fetchThread(threadId);
  return Promise.all((thread.mailIds ?? []).map((id) => provider.fetchMail(id)));
}

const newest = (messages: Message[]) =>
  messages.reduce<Message | undefined>(
    (best, m) => (best === undefined || m.receivedAt > best.receivedAt ? m : best),
    undefined,
  );

function loadFailed(): void {
  toasts.push({ message: t("compose.draftLoadFailed"), durationMs: LOAD_FAILED_MS });
}

// Only the newest request opens: a slow load must not replace a draft opened after it.
let latestRequest = 0;

/** Opens the draft behind a thread of the Drafts list; false (with a notice) when it cannot. */
export async function openDraftThread(threadId: string): Promise<boolean> {
  const request = ++latestRequest;
  if (threadId.startsWith(DRAFT_THREAD_PREFIX)) {
    const opened = editDraft(threadId.slice(DRAFT_THREAD_PREFIX.length));
    if (!opened) loadFailed();
    return opened;
  }
  let latest: Message | undefined;
  try {
    latest = newest(await threadMessages(threadId));
  } catch (error) {
    console.warn("[tarvel] concept niet geladen", error);
  }
  if (request !== latestRequest) return false;
  if (!latest) {
    loadFailed();
    return false;
  }
  useComposerStore.getState().openModal({
    to: join(latest.to),
    cc: join(latest.cc),
    subject: latest.subject,
    body: latest.bodyText,
    signatureOnSendOnly: true,
    removeServerDraftThreadIdAfterSend: threadId,
  });
  return true;
}
