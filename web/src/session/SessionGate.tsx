// Lets the application through only for a signed-in user (or a guest who chose the demo). Right
// after signing in on this screen it shows a short welcome before the application appears.

import "./signin/signin.css";

import { type ReactNode, useEffect, useState } from "react";

import { useT } from "../i18n";
import { useSessionStore } from "./SessionStore";
import { SignInScreen } from "./signin/SignInScreen";
import type { SessionStatus } from "./types";

export const WELCOME_VIEW_MS = 1000;

function SuccessView({ name }: { name: string | undefined }) {
  const t = useT();
  return (
    <main className="session-gate" role="status">
      <div className="session-gate__success">
        <svg className="session-gate__check" viewBox="0 0 24 24" aria-hidden="true">
          <circle cx="12" cy="12" r="10" />
          <path d="M7.5 12.5l3 3 6-6.5" />
        </svg>
        <h1>{name ? t("auth.success.welcomeName", { name }) : t("auth.success.welcome")}</h1>
        <p>{t("auth.success.starting")}</p>
      </div>
    </main>
  );
}

export function SessionGate({ children }: { children: ReactNode }) {
  const t = useT();
  const status = useSessionStore((s) => s.status);
  const demo = useSessionStore((s) => s.demo);
  const displayName = useSessionStore((s) => s.user?.displayName);

  // Derived during render, so the application never flashes before the welcome view.
  const [lastStatus, setLastStatus] = useState<SessionStatus>(status);
  const [welcoming, setWelcoming] = useState(false);
  if (status !== lastStatus) {
    setLastStatus(status);
    setWelcoming(lastStatus === "guest" && status === "authenticated");
  }

  useEffect(() => {
    if (useSessionStore.getState().status === "unknown") void useSessionStore.getState().init();
  }, []);

  useEffect(() => {
    if (!welcoming) return;
    const timer = setTimeout(() => setWelcoming(false), WELCOME_VIEW_MS);
    return () => clearTimeout(timer);
  }, [welcoming]);

  if (status === "unknown") {
    return (
      <main className="session-gate" role="status">
        {t("auth.sessionLoading")}
      </main>
    );
  }
  if (status === "guest" && !demo) return <SignInScreen />;
  if (welcoming) return <SuccessView name={displayName?.trim() || undefined} />;
  return children;
}
