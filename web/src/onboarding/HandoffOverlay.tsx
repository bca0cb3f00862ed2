import { useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";

import { ui, useUiStore } from "../app/navigation/UiStore";
import type { MailProvider } from "../engine";
import { useSessionStore } from "../session/SessionStore";
import { toasts } from "../toast/ToastStore";
import { OverlayCard } from "../ui/OverlayCard";
import { importMailbox, serviceImportDeps } from "./import/importMailbox";
import { PROVIDER_HOST } from "./oauth";
import { markProviderPending } from "./settingsSeam";

const POLL_MS = 3000;
export const HANDOFF_TIMEOUT_MS = 10 * 60 * 1000;

/**
 * While the round trip runs elsewhere (the system browser, for the desktop window), watch the
 * connection list: a connection that was not there when the hand-off began starts the import.
 */
function useNewConnectionWatch(provider: MailProvider): void {
  const queryClient = useQueryClient();
  useEffect(() => {
    const known = new Set(useSessionStore.getState().connections.map((c) => c.id));
    const unsubscribe = useSessionStore.subscribe((state) => {
      const fresh = state.connections.find((c) => c.id !== undefined && !known.has(c.id));
      if (!fresh?.id || ui().oauthHandoff === null) return;
      known.add(fresh.id);
      markProviderPending(fresh.provider);
      void importMailbox(fresh.provider, fresh.id, serviceImportDeps(queryClient));
    });
    const poll = setInterval(() => void useSessionStore.getState().refreshConnections(), POLL_MS);
    const timeout = setTimeout(() => {
      ui().closeOauthHandoff();
      toasts.push({
        message: "Koppelen duurde te lang. Probeer het opnieuw.",
        durationMs: 6000,
      });
    }, HANDOFF_TIMEOUT_MS);
    return () => {
      unsubscribe();
      clearInterval(poll);
      clearTimeout(timeout);
    };
  }, [provider, queryClient]);
}

function Handoff({ provider }: { provider: MailProvider }) {
  const close = useUiStore((s) => s.closeOauthHandoff);
  useNewConnectionWatch(provider);
  const host = PROVIDER_HOST[provider];
  return (
    <OverlayCard role="dialog" titleId="handoff-title" title="Account koppelen">
      <p>
        Je wordt doorgestuurd naar {host} om veilig in te loggen. Als er om een code of tweede
        factor wordt gevraagd, gebeurt dat bij {host} — daarna kom je terug in Tarvel.
      </p>
      <div className="shell-progress shell-progress--indeterminate" aria-hidden="true">
        <div className="shell-progress__bar" />
      </div>
      <p>Even geduld — dit kan een minuut duren bij MFA.</p>
      <button type="button" className="button button--quiet" onClick={close}>
        Annuleren
      </button>
    </OverlayCard>
  );
}

/** Shown from the start of a mailbox connection until its import starts, cancel or time-out. */
export function HandoffOverlay() {
  const handoff = useUiStore((s) => s.oauthHandoff);
  if (handoff === null) return null;
  return <Handoff key={handoff.provider} provider={handoff.provider} />;
}
