// Above the list while rows are bulk-selected: the count (or the running action's progress) and
// the actions on the whole selection.

import "./triage.css";

import { useState } from "react";

import type { ThreadAction } from "./actions";
import { bulkAction } from "./bulk";
import type { TriageContext } from "./context";
import { inbox, useInbox } from "./inboxStore";
import { LabelMenu } from "./LabelMenu";

const NO_SPAM = new Set(["trash", "sent", "drafts", "settings", "agenda", "ask-ai"]);

interface Running {
  label: string;
  done: number;
  total: number;
}

export function BulkBar({ ctx }: { ctx: TriageContext }) {
  const selected = useInbox((s) => s.selectedThreadIds);
  const [running, setRunning] = useState<Running | null>(null);
  if (selected.length === 0 && running === null) return null;
  const run = (action: ThreadAction, label: string) => {
    setRunning({ label, done: 0, total: selected.length });
    void bulkAction(ctx, action, (done, total) => setRunning({ label, done, total })).finally(() =>
      setRunning(null),
    );
  };
  const busy = running !== null;
  const spam = !NO_SPAM.has(ctx.view);
  return (
    <div className="bulk-bar" role="toolbar" aria-label="Acties voor de selectie">
      <span className="bulk-bar__count" role="status">
        {running
          ? `${running.label}… ${running.done}/${running.total}`
          : `${selected.length} geselecteerd`}
      </span>
      <LabelMenu ctx={ctx} threadIds={busy ? [] : selected} />
      <button
        type="button"
        className="action-bar__button"
        title="E voor allemaal"
        disabled={busy}
        onClick={() => run("archive", "Archiveren")}
      >
        Archiveer
      </button>
      {spam && ctx.view !== "spam" && (
        <button
          type="button"
          className="action-bar__button"
          title="Markeer als spam bij provider"
          disabled={busy}
          onClick={() => run("spam", "Spam markeren")}
        >
          Spam
        </button>
      )}
      {spam && (
        <button
          type="button"
          className="action-bar__button"
          title={
            ctx.view === "spam"
              ? "Afmelden via List-Unsubscribe (one-click waar mogelijk)"
              : "Spam + List-Unsubscribe"
          }
          disabled={busy}
          onClick={() => run("spamNewsletter", "Afmelden")}
        >
          {ctx.view === "spam" ? "Afmelden" : "Reclame"}
        </button>
      )}
      <button
        type="button"
        className="action-bar__button"
        data-danger
        disabled={busy}
        onClick={() => run("trash", "Verwijderen")}
      >
        Verwijder
      </button>
      <button
        type="button"
        className="action-bar__button"
        disabled={busy}
        onClick={() => inbox().clearSelection()}
      >
        Annuleer
      </button>
    </div>
  );
}
