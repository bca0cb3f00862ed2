import { useEffect } from "react";

import type { MailProvider } from "../engine";
import { PROVIDER_NAME } from "./oauth";

export const SYNC_WINDOWS = [
  {
    months: 24,
    title: "24 maanden",
    sub: "De volledige laatste twee jaar — meest historische context.",
  },
  { months: 12, title: "12 maanden", sub: "Het laatste jaar — een ruime, snelle import." },
  { months: 6, title: "6 maanden", sub: "Recente correspondentie — sneller klaar, minder ruis." },
  { months: 0, title: "Schoon", sub: "Geen historische mail; alleen nieuwe mails vanaf nu." },
] as const;

interface SyncWindowDialogProps {
  provider: MailProvider;
  onChoose: (months: number) => void;
  onCancel: () => void;
}

/** How much history to import, asked before the OAuth round trip. */
export function SyncWindowDialog({ provider, onChoose, onCancel }: SyncWindowDialogProps) {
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
        <h2 id="sync-window-title">{name} koppelen — hoeveel mail importeren?</h2>
        <p className="shell-lead">
          Kies hoeveel historische mail Tarvel van {name} mag ophalen. Nieuwe mails komen altijd
          binnen, ongeacht je keuze.
        </p>
        <div className="shell-choice-list">
          {SYNC_WINDOWS.map((choice) => (
            <button
              key={choice.months}
              type="button"
              className="shell-choice"
              onClick={() => onChoose(choice.months)}
            >
              <strong>{choice.title}</strong>
              <span>{choice.sub}</span>
            </button>
          ))}
        </div>
        <p className="shell-fineprint">Je kunt later opnieuw koppelen om de keuze te wijzigen.</p>
        <button type="button" className="button button--quiet" onClick={onCancel}>
          Annuleren
        </button>
      </section>
    </div>
  );
}
