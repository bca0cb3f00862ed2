export type SessionStatus = "unknown" | "guest" | "authenticated";
