import type { ReactNode } from "react";

import { useT } from "../i18n";
import { useSessionStore } from "../session";
import { OnboardingScreen } from "./OnboardingScreen";
import { useReturnHandling } from "./useReturnHandling";

/** Signed-in users need a mailbox: onboarding until one is connected. Guests pass through. */
export function ConnectionGate({ children }: { children: ReactNode }) {
  const t = useT();
  const status = useSessionStore((s) => s.status);
  const loaded = useSessionStore((s) => s.connectionsLoaded);
  const count = useSessionStore((s) => s.connections.length);
  useReturnHandling();

  if (status !== "authenticated") return children;
  if (!loaded) {
    return (
      <main className="gate-screen" aria-busy="true">
        <p>{t("onboarding.connectionsLoading")}</p>
      </main>
    );
  }
  if (count === 0) return <OnboardingScreen />;
  return children;
}
