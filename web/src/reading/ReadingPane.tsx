// The right-hand column: the selected thread's header and every message, expandable one by one.
// Unread messages are marked read as soon as they are known (failures leave them unread).

import "./readingPane.css";

import { useEffect, useMemo, useRef, useState } from "react";

import { AssistantCards } from "../assistant";
import { call } from "../engine";
import { useLocale, useT } from "../i18n";
import {
  currentMailProvider,
  type Message,
  type Participant,
  useThread,
  useThreadMails,
} from "../mail";
import { useSettings } from "../settings";
import { registerActions, shortcutManager } from "../shortcuts";
import { ReceivedAttachments } from "./attachments/ReceivedAttachments";
import { ChevronIcon, LockIcon, PaperclipIcon } from "./icons";
import { MessageFrame } from "./MessageFrame";
import { inlineLookingAll } from "./render/inlineLooking";
import { useDarkTheme } from "./useDarkTheme";

function displayName(p: Participant): string {
  return p.name?.trim() ? p.name : p.email;
}

function timeLabel(iso: string, locale: string): string {
  const when = new Date(iso);
  if (Number.isNaN(when.getTime())) return "";
  const text = new Intl.DateTimeFormat(locale, {
    day: "numeric",
    month: "short",
    hour: "2-digit",
    minute: "2-digit",
  }).format(when);
  const week = call("reading.isoWeek", { time: iso });
  return week === null ? text : `${text} · week ${week}`;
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

interface MessageProps {
  message: Message;
  expectAttachments: boolean;
  stacked: boolean;
  onCollapse: () => void;
}

function ExpandedMessage({ message, expectAttachments, stacked, onCollapse }: MessageProps) {
  const t = useT();
  const locale = useLocale();
  const dark = useDarkTheme();
  const blockTrackers = useSettings((s) => s.privacy.blockTrackingPixels);
  const name = displayName(message.from);
  const header = (
    <>
      <strong title={`${message.from.name ?? ""} <${message.from.email}>`.trim()}>{name}</strong>
      {hasRealAttachments(message) && (
        <span className="message__clip" title={t("reading.hasAttachments")}>
          <PaperclipIcon />
        </span>
      )}
      <time dateTime={message.receivedAt}>{timeLabel(message.receivedAt, locale)}</time>
    </>
  );
  return (
    <article className="message" data-expanded="true">
      {stacked ? (
        <button
          type="button"
          className="message__header"
          title={t("reading.collapse")}
          aria-label={t("reading.collapseNamed", { name })}
          onClick={onCollapse}
        >
          {header}
        </button>
      ) : (
        <div className="message__header">{header}</div>
      )}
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

function CollapsedMessage({ message, onExpand }: { message: Message; onExpand: () => void }) {
  const t = useT();
  const locale = useLocale();
  const [snippet] = call("reading.collapsedSnippets", { bodyTexts: [message.bodyText] });
  return (
    <button type="button" className="message message--collapsed" onClick={onExpand}>
      <ChevronIcon />
      <strong>{displayName(message.from)}</strong>
      {hasRealAttachments(message) && (
        <span className="message__clip" title={t("reading.hasAttachments")}>
          <PaperclipIcon />
        </span>
      )}
      <time dateTime={message.receivedAt}>{timeLabel(message.receivedAt, locale)}</time>
      <span className="message__snippet">{snippet}</span>
    </button>
  );
}

function MessageStack({
  messages,
  hasAttachments,
}: {
  messages: Message[];
  hasAttachments: boolean;
}) {
  const t = useT();
  const ids = messages.map((m) => m.id).join("\n");
  // The expanded set belongs to one list of messages; a new list starts with the last one open.
  const [state, setState] = useState<{ for: string; expanded: number[] } | null>(null);
  const expanded =
    state?.for === ids ? state.expanded : messages.length ? [messages.length - 1] : [];
  const step = (step: "next" | "previous" | "expand" | "collapse", index = -1) =>
    setState({
      for: ids,
      expanded: call("reading.stepExpanded", { count: messages.length, expanded, step, index }),
    });
  const stepRef = useRef(step);
  useEffect(() => {
    stepRef.current = step;
  });

  const stacked = messages.length > 1;
  // N and Shift+N open the next / previous collapsed message while a stack is shown.
  useEffect(() => {
    if (!stacked) return;
    const popScope = shortcutManager.pushScope("mail-content");
    const unregister = registerActions({
      "mail.next-message": () => stepRef.current("next"),
      "mail.prev-message": () => stepRef.current("previous"),
    });
    return () => {
      unregister();
      popScope();
    };
  }, [stacked]);

  if (messages.length === 0) return <p className="reading__empty">{t("reading.noMessages")}</p>;
  return (
    <div className="reading__stack">
      {stacked && (
        <p className="reading__hint">
          {t("reading.stackHint", { count: expanded.length, total: messages.length })}
        </p>
      )}
      {messages.map((message, index) =>
        !stacked || expanded.includes(index) ? (
          <ExpandedMessage
            key={message.id}
            message={message}
            stacked={stacked}
            expectAttachments={hasAttachments && index === messages.length - 1}
            onCollapse={() => step("collapse", index)}
          />
        ) : (
          <CollapsedMessage
            key={message.id}
            message={message}
            onExpand={() => step("expand", index)}
          />
        ),
      )}
    </div>
  );
}

/** Marks the thread's unread messages read, one call each; a failure leaves that one unread. */
function useMarkRead(messages: Message[] | undefined): void {
  const unread = (messages ?? []).filter((m) => m.status === "unread").map((m) => m.id);
  const key = unread.join("\n");
  useEffect(() => {
    if (key === "") return;
    const provider = currentMailProvider();
    for (const id of key.split("\n")) void provider.markRead(id, true).catch(() => undefined);
  }, [key]);
}

export function ReadingPane({ threadId }: { threadId: string | null }) {
  const t = useT();
  const thread = useThread(threadId);
  const mails = useThreadMails(thread.data);
  useMarkRead(mails.data);
  if (threadId === null) {
    return (
      <section className="reading reading--empty" aria-label={t("reading.label")}>
        <p className="reading__title">{t("mail.selectThread")}</p>
        <p className="reading__muted">{t("mail.selectThreadHint")}</p>
      </section>
    );
  }
  const subject = thread.data?.subject || t("mail.list.noSubject");
  const subtitle = thread.data
    ? call("reading.subtitle", {
        snippet: thread.data.latestSnippet ?? "",
        participants: thread.data.participants ?? [],
      })
    : "";
  return (
    <section className="reading" aria-label={t("reading.label")}>
      <header className="reading__header">
        <h2 className="reading__title">{subject}</h2>
        {subtitle && <p className="reading__muted">{subtitle}</p>}
      </header>
      {mails.data === undefined ? (
        <div className="reading__loading" role="status">
          <p>{t("reading.loading")}</p>
          <p className="reading__muted">{t("reading.loadingHint")}</p>
        </div>
      ) : (
        <>
          <AssistantCards thread={thread.data} messages={mails.data} />
          <MessageStack
            messages={mails.data}
            hasAttachments={thread.data?.hasAttachments ?? false}
          />
        </>
      )}
    </section>
  );
}
