// The compose dialog: new mail, replies started outside the reading view, and drafts. Closing it
// with anything entered keeps that as a draft (one draft per dialog, reused by every save and by
// the send).

import { useQueryClient } from "@tanstack/react-query";
import { type KeyboardEvent, useEffect, useLayoutEffect, useRef, useState } from "react";

import { call } from "../engine";
import { useT } from "../i18n";
import { currentMailProvider, loadDraftAttachments, type Message } from "../mail";
import { useSettings } from "../settings";
import { registerActions, shortcutManager } from "../shortcuts";
import { toasts } from "../toast/ToastStore";
import { AttachmentChips } from "./AttachmentChips";
import { AttachmentPreview } from "./AttachmentPreview";
import { CcSuggestions } from "./CcSuggestions";
import { useComposerStore } from "./composerStore";
import { ComposerTools } from "./ComposerTools";
import { hasContent, newDraftId, saveDraft } from "./draftSave";
import { DropOverlay } from "./DropOverlay";
import { FollowUpPicker } from "./FollowUpPicker";
import { MeetingForm, withInvitation } from "./MeetingForm";
import { threadMessages } from "./openDraft";
import { RecipientField } from "./RecipientField";
import { sendComposed } from "./send";
import { laterOf, SendButtonText } from "./SendLaterPicker";
import { openingBody, useSignatureText } from "./signature";
import type { ComposeAttachment, ComposedMail, FollowUpChoice, ModalComposeRequest } from "./types";
import { useComposer } from "./useComposer";

const FOCUS_AFTER_MS = 80;
const SAVED_MS = 2200;
const MEETING_ADDED_MS = 2500;

const people = (text: string) =>
  call("compose.parseRecipients", { text }).map((email) => ({ email }));
const emails = (list: { email: string }[]) => list.map((p) => p.email).join(", ");

function focusables(root: HTMLElement): HTMLElement[] {
  return [
    ...root.querySelectorAll<HTMLElement>(
      'button:not([disabled]), input:not([disabled]):not([type="hidden"]):not([hidden]), textarea, select, a[href], [tabindex]:not([tabindex="-1"])',
    ),
  ].filter((el) => el.offsetParent !== null || el === document.activeElement);
}

export function ComposeModal({ request }: { request: ModalComposeRequest }) {
  const t = useT();
  const client = useQueryClient();
  const restore = request.restore;
  const signature = useSignatureText();
  const [to, setTo] = useState(restore ? emails(restore.to) : (request.to ?? ""));
  const [cc, setCc] = useState(restore ? emails(restore.cc) : (request.cc ?? ""));
  const [subject, setSubject] = useState(restore?.subject ?? request.subject ?? "");
  const [followUp, setFollowUp] = useState<FollowUpChoice>(restore?.followUp ?? "default");
  const [sendAt, setSendAt] = useState(() => laterOf(restore));
  const [meeting, setMeeting] = useState(false);
  const [preview, setPreview] = useState<ComposeAttachment | null>(null);
  const [sending, setSending] = useState(false);
  const signatureOnSendOnly = restore?.signatureOnSendOnly ?? request.signatureOnSendOnly ?? false;
  const [openedBody] = useState(
    () =>
      restore?.bodyText ?? openingBody(request.body ?? "", signature, false, signatureOnSendOnly),
  );
  const composer = useComposer(openedBody);
  const { body, holder, attachments } = composer;
  const { field: bodyField, text: bodyText } = body;
  const draftId = useRef(restore?.draftId ?? request.editingDraftId);
  const history = useRef<Promise<Message[]>>(Promise.resolve(restore?.threadMessages ?? []));
  const dialog = useRef<HTMLDivElement>(null);
  const toField = useRef<HTMLInputElement>(null);
  const replyTo = restore?.inReplyToMailId ?? request.replyTo;
  const closeModal = useComposerStore((s) => s.closeModal);
  const undoSeconds = Math.round(useSettings((s) => s.compose.undoSendMs) / 1000);

  // Attachments come back from undo or from the draft being edited.
  useEffect(() => {
    if (restore) {
      holder.hydrate(restore.attachments);
      return;
    }
    const id = request.editingDraftId;
    if (!id) return;
    loadDraftAttachments(id)
      .then((list) => holder.hydrate(list.map((a) => ({ ...a, isInline: a.isInline ?? false }))))
      .catch((error: unknown) => console.warn("[tarvel] bijlagen van concept niet geladen", error));
  }, [holder, restore, request.editingDraftId]);

  // A reply fills what is still empty from the message replied to.
  useEffect(() => {
    if (!request.replyTo || restore) return;
    let live = true;
    const replied = currentMailProvider().fetchMail(request.replyTo);
    // The thread's messages, for the quoted history when new people are added.
    history.current = replied.then((message) => threadMessages(message.threadId));
    history.current.catch(() => undefined);
    replied
      .then((message) => {
        if (!live) return;
        setTo((v) => (v.trim() ? v : message.from.email));
        setSubject((v) =>
          v.trim() ? v : call("compose.subject", { mode: "reply", anchorSubject: message.subject }),
        );
        body.field.current?.focus();
      })
      .catch((error: unknown) =>
        console.warn("[tarvel] bericht voor antwoord niet geladen", error),
      );
    return () => {
      live = false;
    };
    // Once per dialog: the body reference is stable enough for its focus.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [request.replyTo, restore]);

  useEffect(() => {
    const timer = setTimeout(() => {
      if (request.replyTo) toField.current?.focus();
      else if (to.trim()) body.field.current?.focus();
      else toField.current?.focus();
    }, FOCUS_AFTER_MS);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const content = {
    to,
    cc,
    subject,
    body: body.text,
    attachments,
    inReplyToMailId: replyTo ?? null,
  };

  const close = () => {
    if (meeting) {
      setMeeting(false);
      return;
    }
    closeModal();
    if (!hasContent(content)) return;
    // A draft the mailbox holds, closed as it was opened, is there already: no local copy.
    const untouched =
      !restore &&
      request.removeServerDraftThreadIdAfterSend !== undefined &&
      to === (request.to ?? "") &&
      cc === (request.cc ?? "") &&
      subject === (request.subject ?? "") &&
      body.text === openedBody &&
      attachments.length === 0;
    if (untouched) return;
    draftId.current ??= newDraftId();
    void saveDraft(content, draftId.current, client).then(() =>
      toasts.push({ message: t("compose.savedToDrafts"), durationMs: SAVED_MS }),
    );
  };

  const send = async () => {
    if (sending) return;
    setSending(true);
    const threadMessages = replyTo ? await history.current.catch(() => []) : [];
    const mail: ComposedMail = {
      composer: "modal",
      mode: replyTo ? "reply" : "new",
      to: people(to),
      cc: people(cc),
      bcc: [],
      subject,
      bodyText: body.text,
      attachments: [...attachments],
      threadMessages,
      signatureOnSendOnly,
      followUp,
      ...(sendAt !== null ? { sendAt: new Date(sendAt).toISOString() } : {}),
      ...(replyTo ? { inReplyToMailId: replyTo } : {}),
      ...(draftId.current ? { draftId: draftId.current } : {}),
      ...(request.removeServerDraftThreadIdAfterSend
        ? { removeServerDraftThreadIdAfterSend: request.removeServerDraftThreadIdAfterSend }
        : {}),
    };
    await sendComposed(mail, { close: closeModal }).finally(() => setSending(false));
  };

  const latest = useRef({ close, send });
  useLayoutEffect(() => {
    latest.current = { close, send };
  });
  useEffect(() => {
    const popScope = shortcutManager.pushScope("compose");
    const unregister = registerActions({
      "compose.close": () => latest.current.close(),
      "compose.send": () => void latest.current.send(),
    });
    return () => {
      unregister();
      popScope();
    };
  }, []);

  const trapFocus = (event: KeyboardEvent) => {
    if (event.key !== "Tab" || !dialog.current || event.defaultPrevented) return;
    const list = focusables(dialog.current);
    const first = list[0];
    const last = list[list.length - 1];
    if (!first || !last) return;
    if (event.shiftKey && document.activeElement === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <div
      className="compose-modal__backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) close();
      }}
    >
      <div
        ref={dialog}
        className="compose-modal composer"
        role="dialog"
        aria-modal="true"
        aria-labelledby="compose-modal-title"
        onKeyDown={trapFocus}
        {...composer.drop.handlers}
      >
        <header className="compose-modal__head">
          <h2 id="compose-modal-title">{t("compose.newMail")}</h2>
          <button
            type="button"
            className="composer__icon"
            title={t("compose.closeEsc")}
            aria-label={t("compose.closeEsc")}
            onClick={close}
          >
            ×
          </button>
        </header>
        <RecipientField
          name="to"
          label={t("compose.to")}
          value={to}
          onChange={setTo}
          placeholder={t("compose.toPlaceholderModal")}
          inputRef={toField}
        />
        <RecipientField name="cc" label={t("compose.cc")} value={cc} onChange={setCc} />
        <CcSuggestions
          to={to}
          cc={cc}
          onAdd={(email) =>
            setCc((v) => (v.trim() ? `${v.replace(/[,;\s]+$/, "")}, ${email}` : email))
          }
        />
        <label className="composer__row">
          <span className="composer__label">{t("compose.subject")}</span>
          <input
            name="subject"
            className="composer__input"
            value={subject}
            onChange={(e) => setSubject(e.target.value)}
          />
        </label>
        {meeting ? (
          <MeetingForm
            defaultAttendees={emails(people(to))}
            onClose={() => setMeeting(false)}
            onInsert={(invitation) => {
              body.setText(withInvitation(body.text, invitation));
              setMeeting(false);
              toasts.push({ message: t("compose.meetingAdded"), durationMs: MEETING_ADDED_MS });
            }}
          />
        ) : null}
        <textarea
          ref={bodyField}
          name="body"
          className="composer__body"
          aria-label={t("compose.bodyLabel")}
          placeholder={t("compose.bodyPlaceholderModal")}
          spellCheck
          lang={t("compose.spellLang")}
          autoCapitalize="sentences"
          autoCorrect="on"
          value={bodyText}
          onChange={(e) => body.setText(e.target.value)}
          onKeyDown={(e) => body.handleKey(e, () => void send())}
          onPaste={composer.onPaste}
        />
        <AttachmentChips
          attachments={attachments}
          onOpen={setPreview}
          onRemove={composer.removeAttachment}
        />
        <footer className="composer__footer">
          <ComposerTools
            composer={composer}
            variant="modal"
            onMeeting={() => setMeeting(true)}
            sendAt={sendAt}
            onSendAt={setSendAt}
          />
          <span className="composer__hint">
            {t("compose.sendHint")}
            {undoSeconds > 0 && ` · ${t("compose.undoHint", { seconds: undoSeconds })}`}
          </span>
          <div className="composer__actions">
            <FollowUpPicker value={followUp} onChange={setFollowUp} detailed />
            <button type="button" className="composer__secondary" onClick={close}>
              {t("compose.cancel")}
            </button>
            <button
              type="button"
              className="composer__primary"
              disabled={sending}
              onClick={() => void send()}
            >
              <SendButtonText scheduled={sendAt !== null} />
            </button>
          </div>
        </footer>
        {composer.drop.over && (
          <DropOverlay>
            <strong>{t("compose.dropModal")}</strong>
            <span>{t("compose.dropModalHint")}</span>
          </DropOverlay>
        )}
        {preview && <AttachmentPreview attachment={preview} onClose={() => setPreview(null)} />}
      </div>
    </div>
  );
}
