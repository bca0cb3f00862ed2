import { type ReactNode, useEffect } from "react";

import { useSessionStore } from "./SessionStore";
import { useWelcomeFlag } from "./welcome/welcomeFlag";
import { WelcomeScreen } from "./welcome/WelcomeScreen";

/** Signed-in users see the welcome screen once per installation; guests pass straight on. */
export function WelcomeGate({ children }: { children: ReactNode }) {
  const authenticated = useSessionStore((s) => s.status === "authenticated");
  const welcomed = useWelcomeFlag((s) => s.welcomed);
  const markWelcomed = useWelcomeFlag((s) => s.markWelcomed);

  useEffect(() => {
    if (!authenticated) return;
    const refresh = () => void useSessionStore.getState().refreshUser();
    window.addEventListener("focus", refresh);
    return () => window.removeEventListener("focus", refresh);
  }, [authenticated]);

  if (authenticated && !welcomed) return <WelcomeScreen onDone={markWelcomed} />;
  return children;
}
