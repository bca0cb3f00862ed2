// The right-hand column: the selected thread's header, its context cards, every message
// (expandable one by one) and the reply dock. Unread messages are marked read as soon as they are
// known (a failure leaves that one unread).

import "./readingPane.css";

import { useEffect, useRef } from "react";

import { openDraftThread, useComposerStore } from "../compose";
import { call } from "../engine";
import { useT } from "../i18n";
import {
  currentMailProvider,
  DRAFT_THREAD_PREFIX,
  type Message,
  type Thread,
  useThread,
  useThreadMails,
} from "../mail";
import { registerActions } from "../shortcuts";
import { ContextArea } from "./ContextArea";
import { MessageStack } from "./MessageStack";
import { ReplyDock } from "./ReplyDock";
import { startReply } from "./startReply";

/**
 * Marks the thread's unread messages read, one call each and once per opening of the thread: a
 * failure leaves that one unread, and the refresh after the others succeed does not ask again.
 */
function useMarkRead(threadId: string | null, messages: Message[] | undefined): void {
  const asked = useRef<{ thread: string | null; ids: Set<string> }>({
    thread: null,
    ids: new Set(),
  });
  const unread = (messages ?? []).filter((m) => m.status === "unread").map((m) => m.id);
  const key = unread.join("\n");
  useEffect(() => {
    if (asked.current.thread !== threadId) asked.current = { thread: threadId, ids: new Set() };
    if (key === "") return;
    const provider = currentMailProvider();
    for (const id of key.split("\n")) {
      if (asked.current.ids.has(id)) continue;
      asked.current.ids.add(id);
      void provider.markRead(id, true).catch(() => undefined);
    }
  }, [threadId, key]);
}

/** Another thread closes an inline composer that was open for the previous one. */
function useCloseComposerOnSwitch(threadId: string | null): void {
  useEffect(() => {
    const { inline, closeInline } = useComposerStore.getState();
    if (inline && inline.threadId !== threadId) closeInline();
  }, [threadId]);
}

/** R replies to the shown thread, F forwards its last message. */
function useReplyKeys(thread: Thread | undefined, messages: Message[] | undefined): void {
  const latest = useRef({ thread, messages });
  useEffect(() => {
    latest.current = { thread, messages };
  });
  useEffect(
    () =>
      registerActions({
        "mail.reply": ({ typing }) => {
          const { thread } = latest.current;
          if (typing || !thread) return false;
          startReply(thread.id, "reply");
        },
        "mail.forward": ({ typing }) => {
          const { thread, messages } = latest.current;
          const last = messages?.at(-1);
          if (typing || !thread || !last) return false;
          startReply(thread.id, "forward", last);
        },
      }),
    [],
  );
}

const isDraftThread = (thread: Thread) =>
  thread.id.startsWith(DRAFT_THREAD_PREFIX) ||
  (thread.latestLabels ?? []).some((label) => label.toLowerCase() === "draft");

/** A draft is continued in the compose dialog, not answered. */
function EditDraft({ threadId }: { threadId: string }) {
  const t = useT();
  return (
    <div className="reading__dock">
      <button
        type="button"
        className="reading__dock-write reading__dock-write--wide"
        title={t("reading.editDraftTitle")}
        onClick={() => void openDraftThread(threadId)}
      >
        {t("reading.editDraft")}
      </button>
    </div>
  );
}

export function ReadingPane({
  threadId,
  draftView = false,
}: {
  threadId: string | null;
  /** The Drafts view: every thread there is a draft. */
  draftView?: boolean;
}) {
  const t = useT();
  const thread = useThread(threadId);
  const mails = useThreadMails(thread.data);
  useMarkRead(threadId, mails.data);
  useCloseComposerOnSwitch(threadId);
  useReplyKeys(threadId === null ? undefined : thread.data, mails.data);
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
      {mails.data === undefined || thread.data === undefined ? (
        <div className="reading__loading" role="status">
          <p>{t("reading.loading")}</p>
          <p className="reading__muted">{t("reading.loadingHint")}</p>
        </div>
      ) : (
        <>
          <ContextArea thread={thread.data} messages={mails.data} />
          <MessageStack thread={thread.data} messages={mails.data} />
          {draftView || isDraftThread(thread.data) ? (
            <EditDraft threadId={thread.data.id} />
          ) : (
            mails.data.length > 0 && <ReplyDock thread={thread.data} messages={mails.data} />
          )}
        </>
      )}
    </section>
  );
}
