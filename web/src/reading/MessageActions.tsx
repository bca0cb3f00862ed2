// Reply, reply all and forward on one message, shown on every message of the stack. A click here
// never expands or collapses the message it sits on.

import type { ComponentType } from "react";

import type { ComposeMode } from "../compose";
import { type TextKey, useT } from "../i18n";
import type { Message } from "../mail";
import { ForwardIcon, ReplyAllIcon, ReplyIcon } from "./icons";
import { startReply } from "./startReply";

const ACTIONS: readonly {
  mode: ComposeMode;
  title: TextKey;
  label: TextKey;
  Icon: ComponentType;
}[] = [
  { mode: "reply", title: "reading.action.reply", label: "reading.action.reply", Icon: ReplyIcon },
  {
    mode: "replyAll",
    title: "reading.action.replyAllTitle",
    label: "reading.action.replyAll",
    Icon: ReplyAllIcon,
  },
  {
    mode: "forward",
    title: "reading.action.forwardTitle",
    label: "reading.action.forward",
    Icon: ForwardIcon,
  },
];

export function MessageActions({ threadId, message }: { threadId: string; message: Message }) {
  const t = useT();
  return (
    <span
      className="message__actions"
      role="group"
      aria-label={t("reading.action.group")}
      // The row around it expands on click.
      onClick={(event) => event.stopPropagation()}
    >
      {ACTIONS.map(({ mode, title, label, Icon }) => (
        <button
          key={mode}
          type="button"
          className="message__action"
          title={t(title)}
          aria-label={t(label)}
          data-mode={mode}
          onClick={() => startReply(threadId, mode, message)}
        >
          <Icon />
        </button>
      ))}
    </span>
  );
}

/** The three action icons in a row of text, as the stack's hint shows them. */
export function ActionIcons() {
  return (
    <span className="reading__hint-icons" aria-hidden="true">
      <ReplyIcon />
      <ReplyAllIcon />
      <ForwardIcon />
    </span>
  );
}
