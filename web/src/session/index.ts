export { type SessionState, useSessionStore } from "./SessionStore";
export type { SessionStatus } from "./types";
