// The end of the thread: a button to write a reply, or the inline composer once a reply or
// forward has been started for this thread. A reply kept when the user last left this thread
// opens again by itself, once per visit.

import { useEffect, useRef } from "react";

import {
  InlineComposer,
  type InlineComposeRequest,
  keptReplyFor,
  reopenKeptReply,
  useComposerStore,
} from "../compose";
import { useT } from "../i18n";
import { type Message, type Thread, useDrafts } from "../mail";
import { PencilIcon } from "./icons";
import { startReply } from "./startReply";

// Each request is a composer of its own (its own fields and its own draft).
const composerKeys = new WeakMap<InlineComposeRequest, number>();
let nextKey = 0;
function composerKey(request: InlineComposeRequest): number {
  let key = composerKeys.get(request);
  if (key === undefined) {
    key = nextKey++;
    composerKeys.set(request, key);
  }
  return key;
}

function useKeptReply(threadId: string, open: boolean): void {
  const drafts = useDrafts((s) => s.drafts);
  const kept = keptReplyFor(drafts, threadId);
  // Offered once per visit: a reply put away here (Escape) is not pushed back at once.
  const visit = useRef({ threadId: "", done: false });
  useEffect(() => {
    if (visit.current.threadId !== threadId) visit.current = { threadId, done: false };
    if (open) visit.current.done = true;
    if (visit.current.done || !kept) return;
    visit.current.done = true;
    void reopenKeptReply(kept);
  }, [threadId, open, kept]);
}

export function ReplyDock({ thread, messages }: { thread: Thread; messages: Message[] }) {
  const t = useT();
  const inline = useComposerStore((s) => s.inline);
  const closeInline = useComposerStore((s) => s.closeInline);
  const open = inline?.threadId === thread.id;
  useKeptReply(thread.id, open);
  useEffect(() => {
    useComposerStore.setState({ dockThreadId: thread.id });
    return () => {
      if (useComposerStore.getState().dockThreadId === thread.id)
        useComposerStore.setState({ dockThreadId: null });
    };
  }, [thread.id]);

  if (inline && open) {
    return (
      <div
        className="reading__dock reading__dock--open"
        data-anchor={inline.anchorMessageId ?? messages.at(-1)?.id}
      >
        <InlineComposer
          key={composerKey(inline)}
          thread={thread}
          messages={messages}
          mode={inline.mode}
          {...(inline.anchorMessageId ? { anchorMessageId: inline.anchorMessageId } : {})}
          onCollapse={closeInline}
        />
      </div>
    );
  }
  return (
    <div className="reading__dock" role="group" aria-label={t("reading.dock.label")}>
      <button
        type="button"
        className="reading__dock-write"
        title={t("reading.dock.writeTitle")}
        onClick={() => startReply(thread.id, "reply")}
      >
        <PencilIcon /> {t("reading.dock.write")} <kbd>R</kbd>
      </button>
    </div>
  );
}
