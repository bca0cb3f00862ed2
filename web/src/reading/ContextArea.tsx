// The cards between the header and the messages, in their fixed order: the thread summary, the
// team's internal notes, the sender's CRM card, the reminder and awaiting-reply cards, the
// assistant's draft. Each card decides itself whether it has something to show.

import type { ComponentType } from "react";

import { AssistantCards } from "../assistant";
import type { Message, Thread } from "../mail";
import { startReplyWith } from "./startReply";

export interface ContextCardProps {
  thread: Thread;
  messages: Message[];
}

function Summary({ thread, messages }: ContextCardProps) {
  return (
    <AssistantCards
      thread={thread}
      messages={messages}
      onUseReply={(body) => startReplyWith(thread.id, body)}
    />
  );
}

// The cards of the screens still to come mount here, in this order; until then they show nothing.
const nothing = () => null;
const CARDS: readonly [name: string, Card: ComponentType<ContextCardProps>][] = [
  ["summary", Summary],
  ["team-notes", nothing],
  ["crm", nothing],
  ["reminder", nothing],
  ["awaiting-reply", nothing],
  ["assistant-draft", nothing],
];

export function ContextArea(props: ContextCardProps) {
  return (
    <div className="reading__context">
      {CARDS.map(([name, Card]) => (
        <Card key={name} {...props} />
      ))}
    </div>
  );
}
