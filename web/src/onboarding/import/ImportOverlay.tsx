import { useUiStore } from "../../app/navigation/UiStore";
import { providerLabels } from "../../engine";
import { OverlayCard } from "../../ui/OverlayCard";

/** The first import of a new mailbox, drawn above everything while it runs. */
export function ImportOverlay() {
  const run = useUiStore((s) => s.mailboxImport);
  if (run === null) return null;
  const progress = Math.min(100, Math.max(0, run.progress));
  return (
    <OverlayCard
      role="alert"
      busy
      titleId="import-title"
      title={`${providerLabels[run.provider]} wordt ingeladen`}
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
        aria-label="Voortgang mailbox-import"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={progress}
      >
        <div className="shell-progress__bar" style={{ width: `${progress}%` }} />
      </div>
      <p>Even geduld — je mail en agenda worden opgehaald.</p>
    </OverlayCard>
  );
}
