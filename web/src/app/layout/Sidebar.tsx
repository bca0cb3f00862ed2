import { type TextKey, useT } from "../../i18n";
import { openRoadmap } from "../../roadmap";
import { Logo } from "../../ui/Logo";
import { useUiStore, type View } from "../navigation/UiStore";
import { AccountMenu } from "./AccountMenu";
import { DesktopDownloadCard } from "./DesktopDownloadCard";

// Dictionary keys of each entry's text and tooltip, in the order the sidebar shows them.
const NAVIGATION: { view: View; label: TextKey; tooltip?: TextKey }[] = [
  { view: "ask-ai", label: "sidebar.askAI", tooltip: "sidebar.askAITooltip" },
  { view: "inbox", label: "sidebar.inbox" },
  { view: "reminders", label: "sidebar.myReminders", tooltip: "sidebar.myRemindersTooltip" },
  { view: "agenda", label: "sidebar.calendar", tooltip: "sidebar.calendar" },
  { view: "drafts", label: "sidebar.drafts", tooltip: "sidebar.draftsTooltip" },
  { view: "sent", label: "sidebar.sent", tooltip: "sidebar.sentTooltip" },
  { view: "archive", label: "sidebar.done", tooltip: "sidebar.doneTooltip" },
  { view: "spam", label: "sidebar.spam", tooltip: "sidebar.spamTooltip" },
  { view: "trash", label: "sidebar.trash", tooltip: "sidebar.trashTooltip" },
  { view: "settings", label: "sidebar.settings", tooltip: "sidebar.settingsTooltip" },
];

/** The place of the sidebar; its sections, accounts and labels arrive with the navigation. */
export function Sidebar() {
  const t = useT();
  const active = useUiStore((s) => s.activeView);
  const setActiveView = useUiStore((s) => s.setActiveView);
  return (
    <nav className="sidebar" aria-label={t("sidebar.navigation")} data-area="sidebar">
      <Logo className="sidebar__logo" />
      <AccountMenu />
      <ul className="nav-list">
        {NAVIGATION.map(({ view, label, tooltip }) => (
          <li key={view}>
            <button
              type="button"
              className="nav-list__item"
              title={tooltip && t(tooltip)}
              aria-current={active === view ? "page" : undefined}
              onClick={() => setActiveView(view)}
            >
              {t(label)}
            </button>
          </li>
        ))}
      </ul>
      <div className="sidebar__footer">
        <DesktopDownloadCard />
        <button
          type="button"
          className="nav-list__item"
          title={t("sidebar.roadmapTooltip")}
          onClick={openRoadmap}
        >
          {t("sidebar.roadmap")}
        </button>
      </div>
    </nav>
  );
}
