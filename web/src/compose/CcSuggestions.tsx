// "Vaak meegenomen": addresses the user often sent along with the first To address, offered for Cc.

import { useEffect, useMemo, useState } from "react";

import { call } from "../engine";
import { useT } from "../i18n";
import type { Message } from "../mail";
import { useAccounts } from "../settings";
import { sentSample } from "./sentSample";

const SUGGESTION_SAMPLE = 50;

interface Props {
  to: string;
  cc: string;
  onAdd: (email: string) => void;
}

export function CcSuggestions({ to, cc, onAdd }: Props) {
  const t = useT();
  const accountId = useAccounts((s) => s.activeAccountId);
  const [sent, setSent] = useState<Message[]>([]);
  const [dismissed, setDismissed] = useState<string[]>([]);
  useEffect(() => {
    let live = true;
    sentSample(accountId)
      .then((messages) => {
        if (live) setSent(messages.slice(0, SUGGESTION_SAMPLE));
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [accountId]);
  const suggestions = useMemo(() => {
    const [firstTo] = call("compose.parseRecipients", { text: to });
    if (!firstTo || sent.length === 0) return [];
    const present = call("compose.parseRecipients", { text: `${to} ${cc}` });
    return call("compose.ccSuggestions", {
      firstTo,
      sent: sent.map((m) => ({ to: m.to.map((p) => p.email), cc: m.cc.map((p) => p.email) })),
      hidden: [...present, ...dismissed],
    });
  }, [to, cc, sent, dismissed]);
  if (suggestions.length === 0) return null;
  return (
    <div className="composer__suggestions">
      <span className="composer__label">{t("compose.ccOften")}</span>
      {suggestions.map((s) => (
        <span key={s.email} className="composer__chip">
          <button
            type="button"
            className="composer__chip-open"
            title={t("compose.ccAdd", { count: s.count })}
            onClick={() => onAdd(s.email)}
          >
            + {s.email}
          </button>
          <button
            type="button"
            className="composer__chip-remove"
            aria-label={t("compose.ccDismiss")}
            title={t("compose.ccDismiss")}
            onClick={() => setDismissed((d) => [...d, s.email])}
          >
            ×
          </button>
        </span>
      ))}
    </div>
  );
}
