// The row above the messages for the latest mail from someone else: for a newsletter an
// unsubscribe button, otherwise a tip about replying with assistant commands. The notice after
// unsubscribing says what the service really did; it never claims a request that was not sent.
// It is a toast: the thread leaves the list for spam, and the notice must outlive the pane.

import { useState } from "react";

import { call } from "../engine";
import { useT } from "../i18n";
import { type Message, type Thread, ThreadService } from "../mail";
import { toasts } from "../toast/ToastStore";

const NOTICE_MS = 3500;

const NOTICES = {
  sent: "reading.unsubscribe.sent",
  refused: "reading.unsubscribe.refused",
  notSent: "reading.unsubscribe.notSent",
  failed: "reading.unsubscribe.failed",
} as const;

function useUnsubscribe(message: Message, threadId: string) {
  const t = useT();
  const [busy, setBusy] = useState(false);
  const run = async () => {
    setBusy(true);
    let report;
    try {
      report = await ThreadService.spamNewsletter(threadId);
    } catch {
      report = undefined;
    }
    const outcome = call(
      "reading.unsubscribeOutcome",
      report
        ? {
            report: {
              ok: report.ok,
              unsubscribeAttempted: report.unsubscribeAttempted,
              unsubscribeOk: report.unsubscribeOk,
            },
          }
        : {},
    );
    const detail = report?.unsubscribeDetail ?? "";
    const text = t(NOTICES[outcome], { email: message.from.email, message: detail });
    toasts.push({
      message: outcome === "notSent" && detail ? `${text} ${detail}` : text,
      durationMs: NOTICE_MS,
    });
    setBusy(false);
  };
  return { busy, run };
}

function Unsubscribe({ thread, message }: { thread: Thread; message: Message }) {
  const t = useT();
  const { busy, run } = useUnsubscribe(message, thread.id);
  return (
    <>
      <button
        type="button"
        className="reading__extra-button"
        title={t("reading.unsubscribe.title")}
        disabled={busy}
        onClick={() => void run()}
      >
        {t("reading.unsubscribe.label")}
      </button>
      <span className="reading__tip">
        {t("reading.tip.newsletter")} <kbd>/</kbd> {t("reading.tip.newsletterEnd")}
      </span>
    </>
  );
}

export function MailExtras({ thread, message }: { thread: Thread; message: Message }) {
  const t = useT();
  const newsletter = call("reading.isNewsletter", {
    labels: message.labels,
    subject: message.subject,
  });
  return (
    <div className="reading__extras">
      {newsletter ? (
        <Unsubscribe thread={thread} message={message} />
      ) : (
        <span className="reading__tip">
          {t("reading.tip.reply")} <kbd>R</kbd> {t("reading.tip.replyMiddle")} <kbd>/</kbd>{" "}
          {t("reading.tip.replyEnd")}
        </span>
      )}
    </div>
  );
}
