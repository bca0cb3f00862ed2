import { providerLabels } from "../../engine";
import { useT } from "../../i18n";
import { OverlayCard } from "../../ui/OverlayCard";
import { useConnectStore } from "../connectStore";

/** The first import of a new mailbox, drawn above everything while it runs. */
export function ImportOverlay() {
  const t = useT();
  const run = useConnectStore((s) => s.mailboxImport);
  if (run === null) return null;
  const progress = Math.min(100, Math.max(0, run.progress));
  return (
    <OverlayCard
      role="alert"
      busy
      titleId="import-title"
      title={t("onboarding.import.title", { name: providerLabels[run.provider] })}
      indicator={
        <div>
          <span className="shell-spinner" aria-hidden="true" />
        </div>
      }
    >
      <p className="import__phase">{run.phase}</p>
      {run.stats && <p className="import__stats">{run.stats}</p>}
      <div
        className="shell-progress"
        role="progressbar"
        aria-label={t("onboarding.import.progress")}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={progress}
      >
        <div className="shell-progress__bar" style={{ width: `${progress}%` }} />
      </div>
      <p>{t("onboarding.import.wait")}</p>
    </OverlayCard>
  );
}
