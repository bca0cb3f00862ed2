// The end of the thread: a button to write a reply, or the inline composer once a reply or
// forward has been started for this thread.

import { InlineComposer, useComposerStore } from "../compose";
import { useT } from "../i18n";
import type { Message, Thread } from "../mail";
import { PencilIcon } from "./icons";
import { startReply } from "./startReply";

export function ReplyDock({ thread, messages }: { thread: Thread; messages: Message[] }) {
  const t = useT();
  const inline = useComposerStore((s) => s.inline);
  const closeInline = useComposerStore((s) => s.closeInline);
  if (inline?.threadId === thread.id) {
    return (
      <div
        className="reading__dock reading__dock--open"
        data-anchor={inline.anchorMessageId ?? messages.at(-1)?.id}
      >
        <InlineComposer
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
