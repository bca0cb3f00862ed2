// What the rest of the interface may use of the composers and the send flow.

export { ComposeHost, openNewMail } from "./ComposeHost";
export { resetComposersForTest, useComposerStore } from "./composerStore";
export { recordContacts } from "./contacts";
export { InlineComposer, type InlineComposerProps } from "./InlineComposer";
export { keptReplyFor, reopenKeptReply } from "./inlineKeep";
export { editDraft, openDraftThread } from "./openDraft";
export { PlannedSends } from "./PlannedSends";
export { sendComposed, type SendResult, type SendUi } from "./send";
export type {
  ComposeAttachment,
  ComposedMail,
  ComposeMode,
  FollowUpChoice,
  InlineComposeRequest,
  ModalComposeRequest,
} from "./types";
