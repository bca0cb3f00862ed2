// One message of the stack, expanded (header, recipients, tracker banner, body, attachments) or
// collapsed to a row that expands on click.

import { useMemo } from "react";

import { call } from "../engine";
import { useT } from "../i18n";
import type { Message, Participant } from "../mail";
import { useSettings } from "../settings";
import { ReceivedAttachments } from "./attachments/ReceivedAttachments";
import { ChevronIcon, LockIcon, PaperclipIcon } from "./icons";
import { MessageActions } from "./MessageActions";
import { MessageFrame } from "./MessageFrame";
import { inlineLookingAll } from "./render/inlineLooking";
import { useDarkTheme } from "./useDarkTheme";

export function displayName(p: Participant): string {
  return p.name?.trim() ? p.name : p.email;
}

function hasRealAttachments(message: Message): boolean {
  return inlineLookingAll(message.attachments).some((looking) => !looking);
}

function Recipients({ message }: { message: Message }) {
  const t = useT();
  const rows = [
    ["reading.to", message.to],
    ["reading.cc", message.cc],
    ["reading.bcc", message.bcc],
  ] as const;
  return (
    <dl className="message__recipients" aria-label={t("reading.recipients")}>
      {rows.map(([label, list]) => {
        if (list.length === 0) return null;
        const text = call("reading.contactList", { contacts: list });
        return (
          <div key={label} className="message__recipient-row">
            <dt>{t(label)}</dt>
            <dd title={text}>{text}</dd>
          </div>
        );
      })}
    </dl>
  );
}

function TrackerBanner({ message }: { message: Message }) {
  const t = useT();
  const report = useMemo(
    () => call("reading.trackerReport", { bodyHtml: message.bodyHtml, bodyText: message.bodyText }),
    [message.bodyHtml, message.bodyText],
  );
  if (report.count === 0) return null;
  const title =
    report.domains.length > 0
      ? t("reading.trackers.domains", { domains: report.domains.join(", ") })
      : t("reading.trackers.elements");
  return (
    <p className="message__trackers" title={title}>
      <LockIcon />{" "}
      {t(report.count === 1 ? "reading.trackers.one" : "reading.trackers.other", {
        count: report.count,
      })}
    </p>
  );
}

function Clip() {
  const t = useT();
  return (
    <span className="message__clip" title={t("reading.hasAttachments")}>
      <PaperclipIcon />
    </span>
  );
}

export interface MessageProps {
  threadId: string;
  message: Message;
  /** Relative time and ISO week, from the engine. */
  timeLabel: string;
  sentByMe: boolean;
}

interface ExpandedProps extends MessageProps {
  expectAttachments: boolean;
  stacked: boolean;
  onCollapse: () => void;
}

export function ExpandedMessage(props: ExpandedProps) {
  const { threadId, message, timeLabel, sentByMe, expectAttachments, stacked, onCollapse } = props;
  const t = useT();
  const dark = useDarkTheme();
  const blockTrackers = useSettings((s) => s.privacy.blockTrackingPixels);
  const name = displayName(message.from);
  const header = (
    <>
      <strong title={`${message.from.name ?? ""} <${message.from.email}>`.trim()}>{name}</strong>
      {hasRealAttachments(message) && <Clip />}
      <time dateTime={message.receivedAt}>{timeLabel}</time>
    </>
  );
  return (
    <article
      className="message"
      data-expanded="true"
      data-sent-by-me={sentByMe}
      data-message-id={message.id}
    >
      <div className="message__header">
        {stacked ? (
          <button
            type="button"
            className="message__toggle"
            title={t("reading.collapse")}
            aria-label={t("reading.collapseNamed", { name })}
            aria-expanded="true"
            onClick={onCollapse}
          >
            {header}
          </button>
        ) : (
          <div className="message__toggle">{header}</div>
        )}
        <MessageActions threadId={threadId} message={message} />
      </div>
      <Recipients message={message} />
      {blockTrackers && <TrackerBanner message={message} />}
      {message.bodyHtml.trim() !== "" ? (
        <MessageFrame
          key={`${dark}-${blockTrackers}`}
          messageId={message.id}
          bodyHtml={message.bodyHtml}
          attachments={message.attachments}
          expectInlineImages={expectAttachments}
          blockTrackers={blockTrackers}
          dark={dark}
          viewport={stacked ? "thread" : "reading"}
        />
      ) : (
        <div className="message__text">{message.bodyText}</div>
      )}
      <ReceivedAttachments message={message} expectAttachments={expectAttachments} />
    </article>
  );
}

export function CollapsedMessage(props: MessageProps & { onExpand: () => void }) {
  const { threadId, message, timeLabel, sentByMe, onExpand } = props;
  const name = displayName(message.from);
  const [snippet] = call("reading.collapsedSnippets", { bodyTexts: [message.bodyText] });
  return (
    // The whole row expands; the button inside is its keyboard handle.
    <div
      className="message message--collapsed"
      data-sent-by-me={sentByMe}
      data-message-id={message.id}
      onClick={onExpand}
    >
      <button
        type="button"
        className="message__toggle"
        aria-expanded="false"
        onClick={(event) => {
          event.stopPropagation();
          onExpand();
        }}
      >
        <ChevronIcon />
        <strong>{name}</strong>
        {hasRealAttachments(message) && <Clip />}
        <time dateTime={message.receivedAt}>{timeLabel}</time>
        <span className="message__snippet">{snippet}</span>
      </button>
      <MessageActions threadId={threadId} message={message} />
    </div>
  );
}
