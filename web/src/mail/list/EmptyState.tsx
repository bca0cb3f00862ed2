// What the list shows without rows: the loading state, the reminder view filtered to one
// mailbox, or the view's own empty state with its key hint.

import type { ReactNode } from "react";

import { call } from "../../engine";
import { type TextKey, useT } from "../../i18n";
import { useAccounts } from "../../settings";

function Key({ children }: { children: ReactNode }) {
  return <kbd className="list-empty__key">{children}</kbd>;
}

type Hint = [TextKey, string, TextKey] | [TextKey] | "waiting" | "default";

const EMPTY: Record<string, { title: TextKey; hint: Hint }> = {
  reminders: {
    title: "inbox.empty.remindersTitle",
    hint: ["inbox.empty.remindersHint.prefix", "H", "inbox.empty.remindersHint.suffix"],
  },
  "reminders-waiting": { title: "inbox.empty.waitingTitle", hint: "waiting" },
  drafts: {
    title: "inbox.empty.draftsTitle",
    hint: ["inbox.empty.draftsHint.prefix", "C", "inbox.empty.draftsHint.suffix"],
  },
  sent: { title: "inbox.empty.sentTitle", hint: ["inbox.empty.sentHint"] },
  archive: { title: "inbox.empty.archiveTitle", hint: ["inbox.empty.archiveHint"] },
  spam: { title: "inbox.empty.spamTitle", hint: ["inbox.empty.spamHint"] },
  trash: { title: "inbox.empty.trashTitle", hint: ["inbox.empty.trashHint"] },
  "outlook-inbox-subfolders": {
    title: "inbox.empty.outlookFolderTitle",
    hint: ["inbox.empty.outlookFolderHint"],
  },
};

function HintText({ hint }: { hint: Hint }) {
  const t = useT();
  if (hint === "waiting") {
    return (
      <>
        {t("inbox.empty.waitingHint.before")}
        <strong>{t("inbox.empty.waitingHint.link")}</strong>
        {t("inbox.empty.waitingHint.after")}
      </>
    );
  }
  if (hint === "default") {
    return (
      <>
        {t("inbox.empty.defaultHint.before")}
        <Key>C</Key>
        {t("inbox.empty.defaultHint.middle")}
        <Key>⌘K</Key>
        {t("inbox.empty.defaultHint.after")}
      </>
    );
  }
  const [before, key, after] = hint;
  return (
    <>
      {t(before)}
      {key !== undefined && <Key>{key}</Key>}
      {after !== undefined && t(after)}
    </>
  );
}

export function EmptyState({
  view,
  pending,
  reminderScope,
}: {
  view: string;
  pending: boolean;
  reminderScope: string;
}) {
  const t = useT();
  const accounts = useAccounts((s) => s.accounts);
  if (pending) {
    return (
      <div className="thread-list__note" role="status">
        <span className="list-empty__spinner" aria-hidden="true" />
        <h2>{t("list.loading")}</h2>
        <p>{t("list.loadingHint")}</p>
      </div>
    );
  }
  if ((view === "reminders" || view === "reminders-waiting") && reminderScope !== "merged") {
    const account = accounts.find((a) => a.providerConnectionId === reminderScope);
    const name = account ? call("mail.accountShortLabel", { account }) : t("list.thisMailbox");
    return (
      <div className="thread-list__note">
        <h2>{t("list.emptyMailbox", { name })}</h2>
        <p>
          {t("list.emptyMailboxHint.before")}
          <strong>{t("list.toolbar.all")}</strong>
          {t("list.emptyMailboxHint.after")}
        </p>
      </div>
    );
  }
  const empty = EMPTY[view] ?? { title: "inbox.empty.defaultTitle" as const, hint: "default" };
  return (
    <div className="thread-list__note">
      <h2>{t(empty.title)}</h2>
      <p>
        <HintText hint={empty.hint} />
      </p>
    </div>
  );
}
