// What the composers and the send flow share: the files a composer holds, the mail it hands over
// when the user presses send, and how a composer is opened.

import type { Attachment, Message, Participant } from "../mail";

export type ComposeMode = "reply" | "replyAll" | "forward";

/** One file held by a composer; small files carry a data URL, larger ones an object URL. */
export interface ComposeAttachment extends Attachment {
  isInline: boolean;
}

/** "default" follows the settings' follow-up days. */
export type FollowUpChoice = "default" | "none" | number;

/** Everything the send flow needs; also what undo hands back to reopen the composer. */
export interface ComposedMail {
  composer: "inline" | "modal";
  /** "new" only in the modal. */
  mode: ComposeMode | "new";
  /** The mailbox to send from; the active one when absent. */
  connectionId?: string;
  to: Participant[];
  cc: Participant[];
  bcc: Participant[];
  subject: string;
  /** The body as typed, with its inline image markers and any forward marker. */
  bodyText: string;
  attachments: ComposeAttachment[];
  threadId?: string;
  /** The message replied to or forwarded. */
  inReplyToMailId?: string;
  /** The message being forwarded. */
  forwardSource?: Message;
  /** The thread's messages, for the quoted history of new recipients. */
  threadMessages: Message[];
  /** Set when the signature is added at send time rather than in the text. */
  signatureOnSendOnly?: boolean;
  followUp: FollowUpChoice;
  /** Send later at this ISO time; absent sends after the undo window. */
  sendAt?: string;
  /** The modal's draft: the edited one or one saved earlier in the dialog. */
  draftId?: string;
  removeServerDraftThreadIdAfterSend?: string;
}

/** The inline composer in the reading view's reply dock. */
export interface InlineComposeRequest {
  threadId: string;
  mode: ComposeMode;
  /** The message the action was started on; the last message when absent. */
  anchorMessageId?: string;
  initialBody?: string;
  initialTo?: string;
  initialSubject?: string;
  /** A mail handed back by undo: the composer opens with all of it. */
  restore?: ComposedMail;
}

/** The compose dialog: new mail, replies started outside the reading view, drafts. */
export interface ModalComposeRequest {
  /** Id of the message replied to. */
  replyTo?: string;
  to?: string;
  cc?: string;
  subject?: string;
  body?: string;
  editingDraftId?: string;
  signatureOnSendOnly?: boolean;
  removeServerDraftThreadIdAfterSend?: string;
  restore?: ComposedMail;
}
