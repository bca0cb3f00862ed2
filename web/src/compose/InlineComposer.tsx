// The composer in the reading view's reply dock.

import type { Message, Thread } from "../mail";
import type { ComposeMode } from "./types";

export interface InlineComposerProps {
  thread: Thread;
  /** Every message of the thread, oldest first. */
  messages: Message[];
  /** The message the action was started on; the last message when absent. */
  anchorMessageId?: string;
  mode: ComposeMode;
  onCollapse: () => void;
}

export function InlineComposer({ mode, onCollapse }: InlineComposerProps) {
  return (
    <section className="inline-composer" data-mode={mode}>
      <button type="button" onClick={onCollapse}>
        Inklappen
      </button>
    </section>
  );
}
