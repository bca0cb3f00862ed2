// What the rest of the interface may use of the reading view.

export { labelled, usableProviderLink } from "./attachments/files";
export { openInTab } from "./attachments/tabs";
export { PdfView } from "./attachments/viewer/PdfView";
export { type FrameViewport, MessageFrame, type MessageFrameProps } from "./MessageFrame";
export { ReadingPane } from "./ReadingPane";
