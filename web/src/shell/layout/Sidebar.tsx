import { useUiStore, type View } from "../ui/UiStore";
import { DesktopDownloadCard } from "./DesktopDownloadCard";

const NAVIGATION: { view: View; label: string }[] = [
  { view: "inbox", label: "Inbox" },
  { view: "reminders", label: "Reminders" },
  { view: "sent", label: "Verzonden" },
  { view: "drafts", label: "Concepten" },
  { view: "archive", label: "Archief" },
  { view: "spam", label: "Spam" },
  { view: "trash", label: "Prullenbak" },
  { view: "agenda", label: "Agenda" },
  { view: "ask-ai", label: "Vraag het Tarvel" },
  { view: "settings", label: "Instellingen" },
];

/** The place of the sidebar; its sections, accounts and labels arrive with the navigation. */
export function Sidebar() {
  const active = useUiStore((s) => s.activeView);
  const setActiveView = useUiStore((s) => s.setActiveView);
  const openRoadmap = useUiStore((s) => s.openRoadmap);
  return (
    <nav className="sidebar" aria-label="Navigatie" data-area="sidebar">
      <img className="sidebar__logo" src="/tarvel-logo-nav-trimmed.png" alt="Tarvel" height={28} />
      <ul className="sidebar__list">
        {NAVIGATION.map(({ view, label }) => (
          <li key={view}>
            <button
              type="button"
              className="sidebar__item"
              aria-current={active === view ? "page" : undefined}
              onClick={() => setActiveView(view)}
            >
              {label}
            </button>
          </li>
        ))}
      </ul>
      <div className="sidebar__footer">
        <DesktopDownloadCard />
        <button type="button" className="sidebar__item" onClick={openRoadmap}>
          Roadmap
        </button>
      </div>
    </nav>
  );
}
