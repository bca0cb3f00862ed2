// What the rest of the interface may use of the reading view.

export { type FrameViewport, MessageFrame, type MessageFrameProps } from "./MessageFrame";
export { ReadingPane } from "./ReadingPane";
