// The reading view's assistant cards: the thread summary and the instant replies, or the notice
// that the assistant holds back on sensitive mail. Offline by default: the engine's local rules
// answer unless the user allows an outside AI provider.

import "./assistant.css";

import { useEffect, useState } from "react";

import { useT } from "../i18n";
import type { Message, Thread } from "../mail";
import { useSettings } from "../settings";
import type { ReplySuggestion } from "./client";
import {
  latestIncoming,
  useDwell,
  useInstantReplies,
  useSensitivity,
  useThreadSummary,
} from "./queries";

const NOTICE_MS = 4600;

function toneOf(confidence: number): "high" | "mid" | "low" {
  return confidence >= 80 ? "high" : confidence >= 50 ? "mid" : "low";
}

function ConfidenceBadge({ confidence }: { confidence: number }) {
  const t = useT();
  return (
    <span className={`assistant__badge assistant__badge--${toneOf(confidence)}`}>
      {t("assistant.confidence", { count: confidence })}
    </span>
  );
}

function SummaryCard({ thread, messages, dwelled }: CardsProps & { dwelled: boolean }) {
  const t = useT();
  const explain = useSettings((s) => s.ai.showAiExplanations);
  const summary = useThreadSummary(thread, messages, dwelled);
  if (!summary.isFetching && !summary.data) return null;
  if (summary.data === undefined) {
    return (
      <section
        className="assistant__card"
        aria-busy="true"
        aria-label={t("assistant.summary.title")}
      >
        <p className="assistant__muted">{t("assistant.summary.loading")}</p>
      </section>
    );
  }
  if (summary.data.bullets.length === 0) return null;
  return (
    <section
      className="assistant__card"
      aria-label={t("assistant.summary.title")}
      data-testid="assistant-summary"
    >
      <header className="assistant__head">
        <h3>{t("assistant.summary.title")}</h3>
        {summary.data.modelVersion === "tarvel-mock-v1" && (
          <span className="assistant__local" title={t("assistant.localTitle")}>
            {t("assistant.local")}
          </span>
        )}
        {explain && <ConfidenceBadge confidence={summary.data.confidence} />}
      </header>
      <ul className="assistant__bullets">
        {summary.data.bullets.map((line) => (
          <li key={line}>{line}</li>
        ))}
      </ul>
    </section>
  );
}

function SensitiveEntry({ reason }: { reason: string }) {
  const t = useT();
  const [notice, setNotice] = useState(false);
  useEffect(() => {
    if (!notice) return;
    const timer = window.setTimeout(() => setNotice(false), NOTICE_MS);
    return () => window.clearTimeout(timer);
  }, [notice]);
  return (
    <div className="assistant__replies">
      <button
        type="button"
        className="assistant__reply"
        disabled
        title={t("assistant.sensitive.tooltip", { message: reason })}
      >
        <span aria-hidden="true">🔒</span> {t("assistant.sensitive.entry")}
      </button>
      <button
        type="button"
        className="assistant__link"
        title={t("assistant.sensitive.whyTitle")}
        onClick={() => setNotice(true)}
      >
        {t("assistant.sensitive.why")}
      </button>
      {notice && (
        <p className="assistant__notice" role="status">
          {t("assistant.sensitive.notice", { message: reason })}
        </p>
      )}
    </div>
  );
}

function ReplyEntry({
  suggestion,
  onUse,
}: {
  suggestion: ReplySuggestion;
  onUse: (text: string) => void;
}) {
  const explain = useSettings((s) => s.ai.showAiExplanations);
  return (
    <button
      type="button"
      className="assistant__reply"
      title={suggestion.body}
      onClick={() => onUse(suggestion.body)}
    >
      <span className="assistant__reply-summary">{suggestion.summary}</span>
      {explain && <ConfidenceBadge confidence={suggestion.confidence} />}
      {explain && suggestion.explanation && (
        <span className="assistant__muted">{suggestion.explanation}</span>
      )}
    </button>
  );
}

function RepliesArea({ thread, messages, dwelled, onUseReply }: CardsProps & { dwelled: boolean }) {
  const t = useT();
  const instantReply = useSettings((s) => s.ai.instantReply);
  const latest = latestIncoming(messages);
  const sensitivity = useSensitivity(latest);
  const replies = useInstantReplies(
    thread,
    messages,
    dwelled && instantReply && sensitivity.data?.isSensitive === false,
  );
  const [copied, setCopied] = useState(false);
  const use = (text: string) => {
    if (onUseReply) return onUseReply(text);
    // No reply dock yet: the text goes to the clipboard, so it is not lost.
    void navigator.clipboard?.writeText(text).then(
      () => setCopied(true),
      () => undefined,
    );
  };
  if (latest === undefined) return null;
  if (!instantReply) {
    return (
      <div className="assistant__replies">
        <button type="button" className="assistant__reply" disabled>
          {t("assistant.replies.off")}
        </button>
      </div>
    );
  }
  if (sensitivity.data?.isSensitive) return <SensitiveEntry reason={sensitivity.data.reason} />;
  if (!replies.isFetching && !replies.data) return null;
  return (
    <div
      className="assistant__replies"
      role="group"
      aria-label={t("assistant.replies.label")}
      data-testid="assistant-replies"
    >
      {replies.data === undefined ? (
        <p className="assistant__muted">{t("assistant.replies.loading")}</p>
      ) : (
        replies.data.map((s) => <ReplyEntry key={s.summary} suggestion={s} onUse={use} />)
      )}
      {copied && (
        <p className="assistant__notice" role="status">
          {t("assistant.replies.copied")}
        </p>
      )}
    </div>
  );
}

export interface CardsProps {
  thread: Thread | undefined;
  messages: Message[];
  /** Opens the reply with this text; without it the text is copied. */
  onUseReply?: (text: string) => void;
}

export function AssistantCards(props: CardsProps) {
  const dwelled = useDwell(props.thread ? `${props.thread.id}\n${props.messages.length}` : null);
  if (!props.thread || props.messages.length === 0) return null;
  return (
    <div className="assistant">
      <SummaryCard {...props} dwelled={dwelled} />
      <RepliesArea {...props} dwelled={dwelled} />
    </div>
  );
}
