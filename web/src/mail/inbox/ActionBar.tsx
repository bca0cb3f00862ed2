// The row of thread actions above the reading pane. The buttons and their order are the engine's;
// the actions of screens that do not exist yet are shown but not offered.

import "./triage.css";

import { call } from "../../engine";
import { useSettings } from "../../settings";
import { useReminders } from "../stores/reminders";
import { performThreadAction, type ThreadAction, togglePin } from "./actions";
import { isLocalDraft } from "./context";
import { useInbox } from "./inboxStore";
import { LabelMenu } from "./LabelMenu";
import { type TriageProps, useTriage } from "./useTriage";

const ACTIONS: Partial<Record<string, ThreadAction>> = {
  archive: "archive",
  trash: "trash",
  spam: "spam",
  spamNewsletter: "spamNewsletter",
};

/** The buttons that open a composer; the app wires them to the composers. */
export type ComposeButton = "editDraft" | "compose" | "reply" | "forward";
const COMPOSE_BUTTONS: readonly string[] = ["editDraft", "compose", "reply", "forward"];

export function ThreadActionBar(
  props: TriageProps & { threadId: string; onCompose?: (button: ComposeButton) => void },
) {
  const ctx = useTriage(props);
  const { threadId, view } = props;
  const pinned = useInbox((s) => s.pinnedThreadIds.includes(threadId));
  const taskProvider = useSettings((s) => s.integrations.taskProvider);
  // The thread's reminder that the reminder views act on: an active one first.
  const reminder = useReminders((s) => {
    const own = s.reminders.filter((r) => r.targetType === "thread" && r.targetId === threadId);
    return own.find((r) => r.state === "pending" || r.state === "returned") ?? own[0];
  });
  const buttons = call("inbox.actionBar", {
    view,
    localDraft: isLocalDraft(threadId),
    pinned,
    taskProvider,
    ...(reminder ? { reminder: { source: reminder.source, state: reminder.state } } : {}),
  });
  return (
    <div className="action-bar" role="toolbar" aria-label="Acties voor dit gesprek">
      {buttons.map((button) => {
        if (button.id === "label")
          return <LabelMenu key="label" ctx={ctx} threadIds={[threadId]} />;
        const action = ACTIONS[button.id];
        const run =
          action !== undefined
            ? () => void performThreadAction(ctx, action, threadId)
            : button.id === "pin"
              ? () => togglePin(threadId)
              : props.onCompose && COMPOSE_BUTTONS.includes(button.id)
                ? () => props.onCompose?.(button.id as ComposeButton)
                : undefined;
        return (
          <button
            key={button.id}
            type="button"
            className="action-bar__button"
            data-action={button.id}
            data-danger={button.danger || undefined}
            title={button.title}
            aria-keyshortcuts={button.key}
            disabled={run === undefined}
            onClick={run}
          >
            {button.label}
          </button>
        );
      })}
    </div>
  );
}
