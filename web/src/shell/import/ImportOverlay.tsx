import { Logo } from "../ui/Logo";
import { useUiStore } from "../ui/UiStore";
import { providerLabel } from "./importProgress";

/** The first import of a new mailbox, drawn above everything while it runs. */
export function ImportOverlay() {
  const run = useUiStore((s) => s.mailboxImport);
  if (run === null) return null;
  const progress = Math.min(100, Math.max(0, run.progress));
  return (
    <div className="overlay-backdrop overlay-backdrop--solid">
      <section
        className="overlay-card"
        role="alert"
        aria-busy="true"
        aria-labelledby="import-title"
      >
        <Logo size={36} />
        <div>
          <span className="shell-spinner" aria-hidden="true" />
        </div>
        <h2 id="import-title">{providerLabel(run.provider)} wordt ingeladen</h2>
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
      </section>
    </div>
  );
}
