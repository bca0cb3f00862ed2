// Above the list when nothing is bulk-selected: the mailbox pills, the inbox's chips (read
// toggle, newsletter bundle, saving the search), clearing a search or label filter and, in the
// reminder views, the mailbox tabs.

import { call } from "../../engine";
import { useT } from "../../i18n";
import { accountsStore, settingsStore, useAccounts } from "../../settings";
import { inboxStore, useInbox } from "../inbox/inboxStore";
import { useSearchStore } from "../search/searchStore";
import { SaveSearch } from "./SaveSearch";

const isReminderView = (view: string) => view === "reminders" || view === "reminders-waiting";
const hasChips = (view: string) => view === "inbox" || view === "outlook-inbox-subfolders";

function useLinked() {
  const accounts = useAccounts((s) => s.accounts);
  return call("mail.linkedMailboxes", { accounts });
}

function MailboxPills() {
  const t = useT();
  const linked = useLinked();
  const active = useAccounts((s) => s.activeAccountId);
  return (
    <div className="list-toolbar__group" role="group" aria-label={t("list.toolbar.pills")}>
      {linked.map((account) => (
        <button
          key={account.id}
          type="button"
          className="list-chip"
          aria-pressed={account.id === active}
          title={account.email}
          onClick={() => accountsStore().getState().setActiveAccount(account.id)}
        >
          <span className="list-chip__dot" style={{ background: account.color }} />
          {call("mail.accountShortLabel", { account })}
        </button>
      ))}
    </div>
  );
}

function ReminderTabs({ scope }: { scope: string }) {
  const t = useT();
  const linked = useLinked();
  const choose = (mailboxScope: string) =>
    settingsStore().getState().setReminders({ mailboxScope });
  return (
    <div className="list-toolbar__group" role="tablist" aria-label={t("list.toolbar.reminderTabs")}>
      <button
        type="button"
        role="tab"
        className="list-chip"
        aria-selected={scope === "merged"}
        onClick={() => choose("merged")}
      >
        {t("list.toolbar.all")}
      </button>
      {linked.map((account) => (
        <button
          key={account.id}
          type="button"
          role="tab"
          className="list-chip"
          aria-selected={scope === account.providerConnectionId}
          title={account.email}
          onClick={() => choose(account.providerConnectionId ?? "merged")}
        >
          <span className="list-chip__dot" style={{ background: account.color }} />
          {call("mail.accountShortLabel", { account })}
        </button>
      ))}
    </div>
  );
}

export interface ToolbarProps {
  view: string;
  /** The reminder views' scope; without it (search results) no mailbox tabs are shown. */
  reminderScope?: string;
  /** The label filter, when one is on, and how to clear it. */
  label?: string | null;
  onClearLabel?: () => void;
}

export function Toolbar({ view, reminderScope, label = null, onClearLabel }: ToolbarProps) {
  const t = useT();
  const linked = useLinked();
  const bulk = useInbox((s) => s.selectedThreadIds.length > 0);
  const hideRead = useInbox((s) => s.hideRead);
  const bundle = useInbox((s) => s.bundleNewsletters);
  const filtered = useSearchStore((s) => s.query.trim() !== "") || label !== null;
  if (bulk) return null;
  const reminders = isReminderView(view);
  const pills = linked.length > 1 && !reminders;
  const tabs = linked.length > 1 && reminders && reminderScope !== undefined;
  const chips = hasChips(view);
  if (!pills && !tabs && !chips && !filtered) return null;
  return (
    <div className="list-toolbar">
      {pills && <MailboxPills />}
      {tabs && <ReminderTabs scope={reminderScope} />}
      {(chips || filtered) && (
        <div className="list-toolbar__group">
          {chips && (
            <>
              <button
                type="button"
                className="list-chip"
                aria-pressed={hideRead}
                title={t(hideRead ? "list.toolbar.showAllTitle" : "list.toolbar.hideReadTitle")}
                onClick={() => inboxStore().getState().toggleHideRead()}
              >
                {t(hideRead ? "inbox.toolbar.unread" : "list.toolbar.showAll")}
              </button>
              <button
                type="button"
                className="list-chip"
                aria-pressed={bundle}
                title={t("list.toolbar.bundleTitle")}
                onClick={() => inboxStore().getState().toggleBundleNewsletters()}
              >
                {t("inbox.toolbar.bundle")}
              </button>
            </>
          )}
          {chips && filtered && <SaveSearch label={label} />}
          {filtered && (
            <button
              type="button"
              className="list-chip"
              onClick={() => {
                useSearchStore.getState().setQuery("");
                if (label !== null) onClearLabel?.();
              }}
            >
              {t("list.toolbar.clearFilter")}
            </button>
          )}
        </div>
      )}
    </div>
  );
}
