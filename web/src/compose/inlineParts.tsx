// Pieces of the inline composer: the header line and the forwarded message under the text.

import type { Message } from "../engine";
import { useT } from "../i18n";
import { MessageFrame } from "../reading";
import { useSettings } from "../settings";
import { sizeText } from "./AttachmentChips";
import type { ComposeContact } from "./engineTypes";
import { openForwardedFile } from "./forwardedFile";
import type { ComposeMode } from "./types";

export const contactText = (c: ComposeContact) => (c.name ? `${c.name} <${c.email}>` : c.email);

interface HeaderProps {
  mode: ComposeMode;
  label: string;
  tooltip: string;
  subject: string;
  peek: boolean;
  onTogglePeek: () => void;
  onCollapse: () => void;
}

export function InlineHeader(props: HeaderProps) {
  const { mode, label, tooltip, subject, peek, onTogglePeek, onCollapse } = props;
  const t = useT();
  const icon = mode === "forward" ? "↪" : mode === "replyAll" ? "↩↩" : "↩";
  return (
    <header className="inline-composer__head">
      <span aria-hidden="true">{icon}</span>
      {mode === "forward" ? (
        <strong>{t("compose.forward")}</strong>
      ) : (
        <span className="inline-composer__title">
          {mode === "replyAll" ? t("compose.replyAllTo") : t("compose.to")}{" "}
          <strong title={tooltip || undefined}>{label}</strong> · {subject}
        </span>
      )}
      <span className="inline-composer__spacer" />
      <button
        type="button"
        className="composer__link"
        title={peek ? t("compose.hideMailTitle") : t("compose.showMailTitle")}
        aria-pressed={peek}
        onClick={onTogglePeek}
      >
        {peek ? t("compose.hideMail") : t("compose.showMail")}
      </button>
      <button
        type="button"
        className="composer__icon"
        title={t("compose.collapse")}
        aria-label={t("compose.collapse")}
        onClick={onCollapse}
      >
        ⌄
      </button>
    </header>
  );
}

/** A mail's body inside a composer: its HTML in the mail frame, or its plain text. */
function QuotedBody({ message, dark }: { message: Message; dark: boolean }) {
  const blockTrackers = useSettings((s) => s.privacy.blockTrackingPixels);
  return message.bodyHtml ? (
    <MessageFrame
      messageId={message.id}
      bodyHtml={message.bodyHtml}
      attachments={message.attachments}
      blockTrackers={blockTrackers}
      dark={dark}
      viewport="forward"
    />
  ) : (
    <pre className="inline-composer__forwarded-text">{message.bodyText}</pre>
  );
}

/** The mail being answered, shown above the composer on request ("Toon mail"). */
export function OriginalMail(props: { message: Message; summary?: string; dark: boolean }) {
  const { message, summary, dark } = props;
  const t = useT();
  return (
    <section className="inline-composer__peek" aria-label={t("compose.originalMail")}>
      {summary && <p className="inline-composer__peek-summary">{summary}</p>}
      <p className="inline-composer__forwarded-head">
        <strong>{contactText(message.from)}</strong> · {message.subject}
      </p>
      <QuotedBody message={message} dark={dark} />
    </section>
  );
}

/** The message a forward takes along: its attachments, sender, subject and body. */
export function ForwardedMessage({ message, dark }: { message: Message; dark: boolean }) {
  const t = useT();
  const files = message.attachments.filter((a) => !a.isInline);
  return (
    <section className="inline-composer__forwarded" aria-label={t("compose.forwardedWith")}>
      {files.length > 0 && (
        <ul className="composer__chips">
          {files.map((a) => (
            <li key={a.id}>
              <button
                type="button"
                className="composer__chip"
                title={`${a.filename} — ${sizeText(a.sizeBytes)}`}
                onClick={() => void openForwardedFile(message.id, a)}
              >
                <span aria-hidden="true">📎</span> {a.filename}
              </button>
            </li>
          ))}
        </ul>
      )}
      <p className="inline-composer__forwarded-head">
        <strong>{t("compose.forwardedWith")}</strong> · {contactText(message.from)} ·{" "}
        {message.subject}
      </p>
      <QuotedBody message={message} dark={dark} />
    </section>
  );
}
