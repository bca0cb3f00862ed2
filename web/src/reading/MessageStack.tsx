// Every message of the thread, oldest first: the last one open, the others as rows that expand
// on click or with N / Shift+N. Above them the extras of the latest message from someone else.

import { Fragment, useEffect, useMemo, useRef, useState } from "react";

import { call } from "../engine";
import { useT } from "../i18n";
import type { Message, Thread } from "../mail";
import { activeAccountOf, useAccounts } from "../settings";
import { registerActions, shortcutManager } from "../shortcuts";
import { MailExtras } from "./MailExtras";
import { CollapsedMessage, ExpandedMessage } from "./Message";
import { ActionIcons } from "./MessageActions";

type Step = "next" | "previous" | "expand" | "collapse";

/** The expanded indexes of this list of messages; a new list starts with the last one open. */
function useExpanded(messages: Message[]) {
  const ids = messages.map((m) => m.id).join("\n");
  const [state, setState] = useState<{ for: string; expanded: number[] } | null>(null);
  const expanded =
    state?.for === ids ? state.expanded : messages.length ? [messages.length - 1] : [];
  const step = (step: Step, index = -1) => {
    const next = call("reading.stepExpanded", { count: messages.length, expanded, step, index });
    setState({ for: ids, expanded: next });
    const opened = next.find((i) => !expanded.includes(i));
    const id = opened === undefined ? undefined : messages[opened]?.id;
    // Once drawn, the newly opened message comes into view.
    if (id !== undefined) {
      requestAnimationFrame(() =>
        document
          .querySelector(`[data-message-id="${CSS.escape(id)}"]`)
          ?.scrollIntoView({ block: "nearest", behavior: "smooth" }),
      );
    }
  };
  return { expanded, step };
}

/** The time of day, a minute at a time: relative times move on while a thread stays open. */
function useNow(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), 60_000);
    return () => window.clearInterval(timer);
  }, []);
  return now;
}

function StackHint({ count, total }: { count: number; total: number }) {
  const t = useT();
  return (
    <p className="reading__hint">
      {t("reading.stackHint", { count, total })} <ActionIcons /> {t("reading.stackHintActions")}{" "}
      <kbd>N</kbd> {t("reading.stackHintAnd")} <kbd>⇧N</kbd>
      <span className="reading__legend" aria-hidden="true">
        <kbd>N</kbd> {t("reading.legendNext")} <kbd>⇧N</kbd> {t("reading.legendPrevious")}
      </span>
    </p>
  );
}

export function MessageStack({ thread, messages }: { thread: Thread; messages: Message[] }) {
  const t = useT();
  const { expanded, step } = useExpanded(messages);
  const stepRef = useRef(step);
  useEffect(() => {
    stepRef.current = step;
  });
  const mailbox = useAccounts((s) => activeAccountOf(s)?.email ?? "");
  const senders = messages.map((m) => m.from.email);
  const mine = call("reading.sentByMe", { senders, mailbox });
  const inbound = call("reading.latestInbound", { senders, mailbox });
  const now = useNow();
  const times = messages.map((m) => m.receivedAt).join("\n");
  const labels = useMemo(
    () => call("reading.timeLabels", { times: times.split("\n"), now }),
    [times, now],
  );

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
  const latestInbound = inbound === null ? undefined : messages[inbound];
  return (
    <div className="reading__stack">
      {latestInbound && <MailExtras thread={thread} message={latestInbound} />}
      {stacked && <StackHint count={expanded.length} total={messages.length} />}
      {messages.map((message, index) => {
        const common = {
          threadId: thread.id,
          message,
          timeLabel: labels[index] ?? "",
          sentByMe: mine[index] ?? false,
        };
        return (
          <Fragment key={message.id}>
            {!stacked || expanded.includes(index) ? (
              <ExpandedMessage
                {...common}
                stacked={stacked}
                expectAttachments={thread.hasAttachments && index === messages.length - 1}
                onCollapse={() => step("collapse", index)}
              />
            ) : (
              <CollapsedMessage {...common} onExpand={() => step("expand", index)} />
            )}
          </Fragment>
        );
      })}
    </div>
  );
}
