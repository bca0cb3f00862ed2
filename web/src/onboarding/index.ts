export { AddMailbox } from "./AddMailbox";
export { ConnectionGate } from "./ConnectionGate";
export { HandoffOverlay } from "./HandoffOverlay";
export { ImportOverlay } from "./import/ImportOverlay";
