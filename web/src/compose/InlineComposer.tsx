// The composer in the reading view's reply dock: a reply, a reply to all or a forward of one
// message of the shown thread. Collapsing it with something typed keeps that as a draft.

import "./composer.css";

import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";

import { call } from "../engine";
import { useT } from "../i18n";
import { draftRepo, type Message, type Participant, type Thread } from "../mail";
import { activeAccountOf, useAccounts, useSettings } from "../settings";
import { registerActions, shortcutManager } from "../shortcuts";
import { toasts } from "../toast/ToastStore";
import { AttachmentChips } from "./AttachmentChips";
import { AttachmentPreview } from "./AttachmentPreview";
import { useComposerStore } from "./composerStore";
import { ComposerTools } from "./ComposerTools";
import { hasContent, newDraftId } from "./draftSave";
import { DropOverlay } from "./DropOverlay";
import type { ComposeContact } from "./engineTypes";
import { FollowUpPicker } from "./FollowUpPicker";
import { keepInlineReply } from "./inlineKeep";
import { contactText, ForwardedMessage, InlineHeader, OriginalMail } from "./inlineParts";
import { MeetingForm, withInvitation } from "./MeetingForm";
import { RecipientField } from "./RecipientField";
import { sendComposed } from "./send";
import { laterOf, SendButtonText } from "./SendLaterPicker";
import { openingBody, useSignatureText } from "./signature";
import type { ComposeAttachment, ComposedMail, ComposeMode, FollowUpChoice } from "./types";
import { useComposer } from "./useComposer";
import { useDark } from "./useDark";

const SAVED_MS = 2200;
const MEETING_ADDED_MS = 2500;

export interface InlineComposerProps {
  thread: Thread;
  /** Every message of the thread, oldest first. */
  messages: Message[];
  /** The message the action was started on; the last message when absent. */
  anchorMessageId?: string;
  mode: ComposeMode;
  onCollapse: () => void;
}

const contact = (p: Participant): ComposeContact =>
  p.name ? { email: p.email, name: p.name } : { email: p.email };
const parties = (m: Message) => ({
  from: contact(m.from),
  to: m.to.map(contact),
  cc: m.cc.map(contact),
});
const emails = (list: ComposeContact[]) => list.map((c) => c.email).join(", ");

function useSelf(): string {
  const accounts = useAccounts((s) => s);
  const fallback = useSettings((s) => s.account.email);
  return activeAccountOf(accounts)?.email ?? fallback;
}

export function InlineComposer({
  thread,
  messages,
  anchorMessageId,
  mode,
  onCollapse,
}: InlineComposerProps) {
  const t = useT();
  const client = useQueryClient();
  const dark = useDark();
  const self = useSelf();
  const request = useComposerStore((s) => (s.inline?.threadId === thread.id ? s.inline : null));
  const peek = useComposerStore((s) => s.mailPeek);
  const togglePeek = useComposerStore((s) => s.toggleMailPeek);
  const [initial] = useState(request);
  const restore = initial?.restore;
  const forward = mode === "forward";
  const anchor = messages.find((m) => m.id === anchorMessageId) ?? messages[messages.length - 1];
  const signature = useSignatureText();

  const [toText, setToText] = useState(
    restore && forward ? emails(restore.to) : (initial?.initialTo ?? ""),
  );
  const [ccText, setCcText] = useState(restore && forward ? emails(restore.cc) : "");
  // A plain reply sends Extra as its only Cc, so a reopened one gets it back there.
  const [extraText, setExtraText] = useState(restore && mode === "reply" ? emails(restore.cc) : "");
  const [subject, setSubject] = useState(
    () =>
      restore?.subject ??
      call("compose.subject", {
        mode,
        given: initial?.initialSubject ?? "",
        anchorSubject: anchor?.subject ?? "",
        threadSubject: thread.subject,
      }),
  );
  const [followUp, setFollowUp] = useState<FollowUpChoice>(restore?.followUp ?? "default");
  const [sendAt, setSendAt] = useState(() => laterOf(restore));
  const [meeting, setMeeting] = useState(false);
  const [preview, setPreview] = useState<ComposeAttachment | null>(null);
  const [sending, setSending] = useState(false);
  const [openedWith] = useState(
    () => restore?.bodyText ?? openingBody(initial?.initialBody ?? "", signature, forward),
  );
  const composer = useComposer(openedWith);
  const { body, holder, attachments } = composer;
  const { field: bodyField, text: bodyText } = body;
  const toField = useRef<HTMLInputElement>(null);
  const draftId = useRef(restore?.draftId);
  const closed = useRef(false);
  const alive = useRef(false);

  const recipients = useMemo(
    () =>
      call("compose.recipients", {
        mode,
        self,
        ...(anchor ? { anchor: parties(anchor) } : {}),
        othersNewestFirst: messages
          .filter((m) => m !== anchor)
          .reverse()
          .map(parties),
        participants: thread.participants.map(contact),
        toText,
        ccText,
        extraText,
      }),
    [mode, self, anchor, messages, thread.participants, toText, ccText, extraText],
  );

  useEffect(() => {
    if (restore) holder.hydrate(restore.attachments);
  }, [holder, restore]);

  useEffect(() => {
    if (forward) {
      toField.current?.focus();
      return;
    }
    const area = body.field.current;
    area?.focus();
    area?.setSelectionRange(area.value.length, area.value.length);
    // On open only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // Measured against a fresh composer, so a reply brought back counts as typed.
  const blank = restore ? "" : openedWith;
  const typed =
    body.text.trim() !== blank.trim() ||
    attachments.length > 0 ||
    extraText.trim() !== "" ||
    (forward && (toText.trim() !== "" || ccText.trim() !== ""));

  const composed = (): ComposedMail => ({
    composer: "inline",
    mode,
    to: recipients.to,
    cc: recipients.cc,
    bcc: [],
    subject,
    bodyText: body.text,
    attachments: [...attachments],
    threadId: thread.id,
    threadMessages: messages,
    followUp,
    ...(sendAt !== null ? { sendAt: new Date(sendAt).toISOString() } : {}),
    ...(anchor ? { inReplyToMailId: anchor.id } : {}),
    ...(forward && anchor ? { forwardSource: anchor } : {}),
    ...(draftId.current ? { draftId: draftId.current } : {}),
  });

  /** Keeps what was typed as this reply's draft (one draft however often it is put away). */
  const keep = () => {
    const content = {
      to: emails(recipients.to),
      cc: emails(recipients.cc),
      subject,
      body: body.text,
      attachments,
      inReplyToMailId: anchor?.id ?? null,
    };
    if (!typed || !hasContent(content)) {
      // Emptied before it was put away: the reply kept earlier goes too.
      if (draftId.current) draftRepo.remove(draftId.current);
      return;
    }
    draftId.current ??= newDraftId();
    void keepInlineReply(composed(), content, draftId.current, client).then(() =>
      toasts.push({ message: t("compose.savedToDrafts"), durationMs: SAVED_MS }),
    );
  };

  const collapse = () => {
    if (meeting) {
      setMeeting(false);
      return;
    }
    closed.current = true;
    onCollapse();
    keep();
  };

  const canSend = !sending && (forward ? recipients.to.length > 0 : body.text.trim() !== "");
  const send = () => {
    if (!canSend) return;
    setSending(true);
    const close = () => {
      closed.current = true;
      onCollapse();
    };
    void sendComposed(composed(), { close }).finally(() => setSending(false));
  };

  // Leaving the thread or the view with the composer open keeps the reply as Escape does. The
  // check waits a turn: a development remount is not a leave.
  const leave = () => {
    keep();
    const store = useComposerStore.getState();
    if (store.inline === initial) store.closeInline();
  };
  const latestLeave = useRef(leave);
  useLayoutEffect(() => {
    latestLeave.current = leave;
  });
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      setTimeout(() => {
        if (!alive.current && !closed.current) latestLeave.current();
      }, 0);
    };
  }, []);

  const latest = useRef({ send });
  useLayoutEffect(() => {
    latest.current = { send };
  });
  useEffect(() => {
    const popScope = shortcutManager.pushScope("compose");
    const unregister = registerActions({ "compose.send": () => latest.current.send() });
    return () => {
      unregister();
      popScope();
    };
  }, []);

  const label =
    mode === "replyAll" ? recipients.label : recipients.name || recipients.primary || "—";
  const bodyLabel = forward
    ? t("compose.bodyLabelForward")
    : mode === "replyAll"
      ? t("compose.bodyLabelReplyAll", { count: recipients.to.length + recipients.cc.length })
      : t("compose.bodyLabelReply", { email: recipients.primary || t("compose.recipient") });
  const attendees = forward ? toText : emails([...recipients.to, ...recipients.cc]);

  return (
    <section className="inline-composer composer" data-mode={mode} {...composer.drop.handlers}>
      <InlineHeader
        mode={mode}
        label={label}
        tooltip={mode === "replyAll" ? recipients.labelTooltip : ""}
        subject={subject}
        peek={peek}
        onTogglePeek={togglePeek}
        onCollapse={collapse}
      />
      {peek && anchor && (
        <OriginalMail
          message={anchor}
          dark={dark}
          {...(thread.aiSummary?.text ? { summary: thread.aiSummary.text } : {})}
        />
      )}
      {forward ? (
        <>
          <RecipientField
            name="to"
            label={t("compose.to")}
            value={toText}
            onChange={setToText}
            placeholder={t("compose.toPlaceholderForward")}
            inputRef={toField}
          />
          <RecipientField
            name="cc"
            label={t("compose.cc")}
            value={ccText}
            onChange={setCcText}
            placeholder={t("compose.optional")}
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
          <p className="composer__caption">{t("compose.yourMessage")}</p>
        </>
      ) : (
        <>
          <p className="composer__row composer__row--static">
            <span className="composer__label">{t("compose.to")}</span>
            <span>
              {(mode === "replyAll" ? recipients.replyAllTo : recipients.to)
                .map(contactText)
                .join(" · ")}
            </span>
          </p>
          {mode === "replyAll" && recipients.replyAllCc.length > 0 && (
            <p className="composer__row composer__row--static">
              <span className="composer__label">{t("compose.cc")}</span>
              <span>{recipients.replyAllCc.map(contactText).join(" · ")}</span>
            </p>
          )}
          <RecipientField
            name="extra"
            label={t("compose.extra")}
            title={t("compose.extraTitle")}
            value={extraText}
            onChange={setExtraText}
            placeholder={t("compose.extraPlaceholder")}
          />
        </>
      )}
      {meeting && (
        <MeetingForm
          defaultAttendees={attendees}
          onClose={() => setMeeting(false)}
          onInsert={(invitation) => {
            body.setText(withInvitation(body.text, invitation));
            setMeeting(false);
            toasts.push({ message: t("compose.meetingAdded"), durationMs: MEETING_ADDED_MS });
          }}
        />
      )}
      <textarea
        ref={bodyField}
        name="body"
        className="composer__body"
        aria-label={bodyLabel}
        placeholder={
          forward ? t("compose.bodyPlaceholderForward") : t("compose.bodyPlaceholderReply")
        }
        spellCheck
        lang={t("compose.spellLang")}
        autoCapitalize="sentences"
        autoCorrect="on"
        value={bodyText}
        onChange={(e) => body.setText(e.target.value)}
        onKeyDown={(e) => {
          if (body.handleKey(e, send)) return;
          if (e.key === "Escape") {
            e.preventDefault();
            e.stopPropagation();
            collapse();
          }
        }}
        onPaste={composer.onPaste}
      />
      <AttachmentChips
        attachments={attachments}
        onOpen={setPreview}
        onRemove={composer.removeAttachment}
      />
      {forward && anchor && <ForwardedMessage message={anchor} dark={dark} />}
      <footer className="composer__footer">
        <ComposerTools
          composer={composer}
          variant="inline"
          onMeeting={() => setMeeting(true)}
          sendAt={sendAt}
          onSendAt={setSendAt}
        />
        <div className="composer__actions">
          <FollowUpPicker value={followUp} onChange={setFollowUp} />
          <button type="button" className="composer__secondary" onClick={collapse}>
            {t("compose.cancel")}
          </button>
          <button type="button" className="composer__primary" disabled={!canSend} onClick={send}>
            <SendButtonText scheduled={sendAt !== null} />
          </button>
        </div>
      </footer>
      {composer.drop.over && (
        <DropOverlay>
          <strong>{t("compose.dropInline")}</strong>
        </DropOverlay>
      )}
      {preview && <AttachmentPreview attachment={preview} onClose={() => setPreview(null)} />}
    </section>
  );
}
