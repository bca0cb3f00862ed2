export { type SessionState, useSessionStore } from "./SessionStore";
export { setPassword } from "./setPassword";
export { PasswordField } from "./signin/PasswordField";
export type { SessionStatus } from "./types";
