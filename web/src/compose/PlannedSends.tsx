// Mails planned to go out later, with their moment: each can still be edited (its composer opens
// with everything in it) or cancelled (it stays in Concepten). Shown above the Drafts view.

import { useMemo } from "react";

import { useLocale, useT } from "../i18n";
import { useDrafts } from "../mail";
import { cancelPlanned } from "./send";
import type { KeptDraft } from "./send/kept";
import { laterText } from "./send/laterChoices";

type Planned = KeptDraft & { pendingSend: NonNullable<KeptDraft["pendingSend"]> };

export function PlannedSends() {
  const t = useT();
  const locale = useLocale();
  const drafts = useDrafts((s) => s.drafts);
  const planned = useMemo(
    () =>
      (drafts as KeptDraft[])
        .filter((d): d is Planned => d.status === "scheduled" && d.pendingSend?.kind === "later")
        .sort((a, b) => a.pendingSend.sendAt - b.pendingSend.sendAt),
    [drafts],
  );
  if (planned.length === 0) return null;
  return (
    <section className="planned-sends" aria-label={t("compose.planned.title")}>
      <h3 className="planned-sends__title">
        {t("compose.planned.title")} <span>{planned.length}</span>
      </h3>
      <ul>
        {planned.map((d) => (
          <li key={d.id} className="planned-sends__row">
            <span className="planned-sends__when">⏱ {laterText(d.pendingSend.sendAt, locale)}</span>
            <span className="planned-sends__what">
              <strong>{d.subject}</strong> {d.pendingSend.message.to.map((p) => p.email).join(", ")}
            </span>
            <button
              type="button"
              className="composer__secondary"
              onClick={() => cancelPlanned(d.id, "edit")}
            >
              {t("compose.planned.edit")}
            </button>
            <button
              type="button"
              className="composer__secondary"
              onClick={() => cancelPlanned(d.id, "keep")}
            >
              {t("compose.planned.cancel")}
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
