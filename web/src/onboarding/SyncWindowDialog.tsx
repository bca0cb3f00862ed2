import { useEffect } from "react";

import type { MailProvider } from "../engine";
import { useT } from "../i18n";
import { PROVIDER_NAME } from "./oauth";

export const SYNC_WINDOWS = [24, 12, 6, 0] as const;

interface SyncWindowDialogProps {
  provider: MailProvider;
  onChoose: (months: number) => void;
  onCancel: () => void;
}

/** How much history to import, asked before the OAuth round trip. */
export function SyncWindowDialog({ provider, onChoose, onCancel }: SyncWindowDialogProps) {
  const t = useT();
  const name = PROVIDER_NAME[provider];
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onCancel();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onCancel]);
  return (
    <div className="overlay-backdrop">
      <section
        className="shell-card"
        role="dialog"
        aria-modal="true"
        aria-labelledby="sync-window-title"
      >
        <h2 id="sync-window-title">{t("onboarding.syncWindow.title", { name })}</h2>
        <p className="shell-lead">{t("onboarding.syncWindow.lead", { name })}</p>
        <div className="shell-choice-list">
          {SYNC_WINDOWS.map((months) => (
            <button
              key={months}
              type="button"
              className="shell-choice"
              onClick={() => onChoose(months)}
            >
              <strong>{t(`onboarding.syncWindow.months${months}`)}</strong>
              <span>{t(`onboarding.syncWindow.months${months}Sub`)}</span>
            </button>
          ))}
        </div>
        <p className="shell-fineprint">{t("onboarding.syncWindow.later")}</p>
        <button type="button" className="button button--quiet" onClick={onCancel}>
          {t("common.cancel")}
        </button>
      </section>
    </div>
  );
}
