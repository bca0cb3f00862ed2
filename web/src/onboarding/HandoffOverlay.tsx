import { useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";

import type { MailProvider } from "../engine";
import { t, useT } from "../i18n";
import { useSessionStore } from "../session";
import { markProviderPending } from "../settings";
import { toasts } from "../toast/ToastStore";
import { OverlayCard } from "../ui/OverlayCard";
import { connecting, useConnectStore } from "./connectStore";
import { importMailbox, serviceImportDeps } from "./import/importMailbox";
import { PROVIDER_HOST } from "./oauth";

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
      if (!fresh?.id || connecting().oauthHandoff === null) return;
      known.add(fresh.id);
      markProviderPending(fresh.provider);
      void importMailbox(fresh.provider, fresh.id, serviceImportDeps(queryClient));
    });
    const poll = setInterval(() => void useSessionStore.getState().refreshConnections(), POLL_MS);
    const timeout = setTimeout(() => {
      connecting().closeOauthHandoff();
      toasts.push({
        message: t("onboarding.handoff.timeout"),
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
  const t = useT();
  const close = useConnectStore((s) => s.closeOauthHandoff);
  useNewConnectionWatch(provider);
  const host = PROVIDER_HOST[provider];
  return (
    <OverlayCard role="dialog" titleId="handoff-title" title={t("onboarding.handoff.title")}>
      <p>{t("onboarding.handoff.text", { name: host })}</p>
      <div className="shell-progress shell-progress--indeterminate" aria-hidden="true">
        <div className="shell-progress__bar" />
      </div>
      <p>{t("onboarding.handoff.wait")}</p>
      <button type="button" className="button button--quiet" onClick={close}>
        {t("common.cancel")}
      </button>
    </OverlayCard>
  );
}

/** Shown from the start of a mailbox connection until its import starts, cancel or time-out. */
export function HandoffOverlay() {
  const handoff = useConnectStore((s) => s.oauthHandoff);
  if (handoff === null) return null;
  return <Handoff key={handoff.provider} provider={handoff.provider} />;
}
