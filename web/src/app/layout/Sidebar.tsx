// The left column: brand, account menu and the collapse toggle; Ask AI; the five sections (smart
// views, reminders and agenda, mailbox folders, saved searches, labels) with their counts as the
// lists show them; settings and the key hints at the foot.

import { useState } from "react";

import { openNewMail } from "../../compose";
import { type TextKey, useT } from "../../i18n";
import {
  inboxStore,
  SPLITS,
  useInbox,
  useSearchStore,
  useSidebarCounts,
  useTriage,
} from "../../mail";
import { openRoadmap } from "../../roadmap";
import { settingsStore, useSettings } from "../../settings";
import { toggleShortcutOverview } from "../../shortcuts";
import { Logo } from "../../ui/Logo";
import { useUiStore, type View } from "../navigation/UiStore";
import { AccountMenu } from "./AccountMenu";
import { DesktopDownloadCard } from "./DesktopDownloadCard";
import { LabelTree } from "./LabelTree";
import { focusSearchField } from "./useShellShortcuts";

type Section = "smartViews" | "moreNav" | "system" | "saved" | "labels";

interface Entry {
  view: View;
  label: TextKey;
  tooltip?: TextKey;
  /** A plain title where no dictionary key fits (a smart view's own name). */
  title?: string;
  icon?: { glyph: string; color: string };
  count?: number;
  countTitle?: string;
  highlight?: boolean;
}

// A smart view names its icon; these are the ones the splits use.
const SPLIT_GLYPHS: Record<string, string> = { inbox: "✉", star: "★" };

function NavButton({
  entry,
  active,
  onClick,
}: {
  entry: Entry;
  active: boolean;
  onClick: () => void;
}) {
  const t = useT();
  return (
    <li>
      <button
        type="button"
        className="nav-list__item"
        title={entry.title ?? (entry.tooltip && t(entry.tooltip))}
        aria-current={active ? "page" : undefined}
        onClick={onClick}
      >
        {entry.icon && (
          // Drawn by CSS from the attribute: a decorative mark, not text to read.
          <span
            className="nav-list__icon"
            style={{ color: entry.icon.color }}
            data-glyph={entry.icon.glyph}
            aria-hidden="true"
          />
        )}
        <span className="nav-list__text">{t(entry.label)}</span>
        {entry.count !== undefined && entry.count > 0 && (
          <span
            className="nav-count"
            data-highlight={entry.highlight || undefined}
            title={entry.countTitle}
          >
            {entry.count}
          </span>
        )}
      </button>
    </li>
  );
}

function SectionHeader({
  label,
  open,
  onToggle,
  children,
}: {
  label: string;
  open: boolean;
  onToggle: () => void;
  children?: React.ReactNode;
}) {
  return (
    <div className="nav-section__head">
      <button type="button" className="nav-section__toggle" aria-expanded={open} onClick={onToggle}>
        <span aria-hidden="true">{open ? "▾" : "▸"}</span> {label}
      </button>
      {children}
    </div>
  );
}

/** A folding section of plain view buttons. */
function ViewSection({
  label,
  entries,
  active,
  open,
  onToggle,
  onGo,
}: {
  label: string;
  entries: readonly Entry[];
  active: string;
  open: boolean;
  onToggle: () => void;
  onGo: (view: Entry["view"]) => void;
}) {
  return (
    <>
      <SectionHeader label={label} open={open} onToggle={onToggle} />
      {open && (
        <ul className="nav-list">
          {entries.map((entry) => (
            <NavButton
              key={entry.view}
              entry={entry}
              active={active === entry.view}
              onClick={() => onGo(entry.view)}
            />
          ))}
        </ul>
      )}
    </>
  );
}

export function Sidebar() {
  const t = useT();
  const active = useUiStore((s) => s.activeView);
  const activeLabel = useUiStore((s) => s.activeLabel);
  const activeSplit = useUiStore((s) => s.activeSplitId);
  const selectedThreadId = useUiStore((s) => s.selectedThreadId);
  const onSelect = useUiStore((s) => s.selectThread);
  const collapsed = useSettings((s) => s.appearance.sidebarCollapsed);
  const saved = useInbox((s) => s.savedSearches);
  const counts = useSidebarCounts();
  const ctx = useTriage({ view: active, folder: "inbox", selectedThreadId, onSelect });
  const closed = useUiStore((s) => s.collapsedSections) as Partial<Record<Section, boolean>>;
  // undefined: no new-label field; null: at the top level; a path: under that label.
  const [adding, setAdding] = useState<string | null | undefined>(undefined);
  const toggle = (section: Section) => useUiStore.getState().toggleSection(section);
  const go = (view: View) => useUiStore.getState().setActiveView(view);

  const views: Entry[] = [
    {
      view: "reminders",
      label: "sidebar.myReminders",
      tooltip: "sidebar.myRemindersTooltip",
      count: counts.mine.threads,
      countTitle: counts.mine.title,
      highlight: counts.mine.returned > 0,
      icon: { glyph: "🔔︎", color: "#ef4444" },
    },
    {
      view: "reminders-waiting",
      label: "sidebar.waitingReply",
      tooltip: "sidebar.waitingReplyTooltip",
      count: counts.waiting.threads,
      countTitle: counts.waiting.title,
      highlight: counts.waiting.returned > 0,
      icon: { glyph: "◷", color: "#f97316" },
    },
    {
      view: "agenda",
      label: "sidebar.calendar",
      tooltip: "sidebar.calendar",
      icon: { glyph: "▦", color: "#06b6d4" },
    },
  ];
  const system: Entry[] = [
    {
      view: "drafts",
      label: "sidebar.drafts",
      tooltip: "sidebar.draftsTooltip",
      count: counts.drafts,
      countTitle: String(counts.drafts),
    },
    { view: "sent", label: "sidebar.sent", tooltip: "sidebar.sentTooltip" },
    { view: "archive", label: "sidebar.done", tooltip: "sidebar.doneTooltip" },
    {
      view: "spam",
      label: "sidebar.spam",
      tooltip: "sidebar.spamTooltip",
      count: counts.spam,
      countTitle: t(counts.spam === 1 ? "sidebar.spamCount" : "sidebar.spamCountPlural", {
        count: counts.spam,
      }),
    },
    { view: "trash", label: "sidebar.trash", tooltip: "sidebar.trashTooltip" },
  ];
  const splitCount = (id: string) =>
    id === "split-important"
      ? { count: counts.inbox, countTitle: t("sidebar.inboxTooltip", { count: counts.inbox }) }
      : { count: counts.vip, countTitle: t("sidebar.vipTooltip", { count: counts.vip }) };

  return (
    <nav
      className="sidebar"
      data-collapsed={collapsed || undefined}
      aria-label={t("sidebar.navigation")}
      data-area="sidebar"
    >
      <div className="sidebar__brand">
        <Logo className="sidebar__logo" />
        <button
          type="button"
          className="sidebar__collapse"
          title={t(collapsed ? "sidebar.expand" : "sidebar.collapse")}
          aria-label={t(collapsed ? "sidebar.expand" : "sidebar.collapse")}
          aria-pressed={collapsed}
          onClick={() => settingsStore().getState().setAppearance({ sidebarCollapsed: !collapsed })}
        >
          {collapsed ? "»" : "«"}
        </button>
      </div>
      {!collapsed && <AccountMenu />}
      <button
        type="button"
        className="sidebar__compose"
        title={`${t("sidebar.newMailTooltip")} (C)`}
        aria-label={t("sidebar.newMail")}
        onClick={() => openNewMail()}
      >
        <span aria-hidden="true">✎</span>
        {!collapsed && <span>{t("sidebar.newMail")}</span>}
      </button>
      <div className="sidebar__scroll">
        <ul className="nav-list">
          <NavButton
            entry={{ view: "ask-ai", label: "sidebar.askAI", tooltip: "sidebar.askAITooltip" }}
            active={active === "ask-ai"}
            onClick={() => go("ask-ai")}
          />
        </ul>

        <SectionHeader
          label={t("sidebar.smartViews")}
          open={!closed.smartViews}
          onToggle={() => toggle("smartViews")}
        />
        {!closed.smartViews && (
          <ul className="nav-list">
            {SPLITS.map((split) => (
              <NavButton
                key={split.id}
                entry={{
                  view: "inbox",
                  label: split.id === "split-vip" ? "sidebar.vip" : "sidebar.inbox",
                  title: split.name,
                  icon: { glyph: SPLIT_GLYPHS[split.icon] ?? "•", color: split.color },
                  ...splitCount(split.id),
                }}
                active={active === "inbox" && activeLabel === null && activeSplit === split.id}
                onClick={() => {
                  go("inbox");
                  useUiStore.getState().setActiveSplit(split.id);
                }}
              />
            ))}
          </ul>
        )}

        <ViewSection
          label={t("sidebar.remindersAgenda")}
          entries={views}
          active={active}
          open={!closed.moreNav}
          onToggle={() => toggle("moreNav")}
          onGo={go}
        />

        <ViewSection
          label={t("sidebar.mailbox")}
          entries={system}
          active={active}
          open={!closed.system}
          onToggle={() => toggle("system")}
          onGo={go}
        />

        {saved.length > 0 && (
          <>
            <SectionHeader
              label={t("sidebar.saved")}
              open={!closed.saved}
              onToggle={() => toggle("saved")}
            />
            {!closed.saved && (
              <ul className="nav-list">
                {saved.map((search) => (
                  <li key={search.id} className="nav-list__pair">
                    <button
                      type="button"
                      className="nav-list__item"
                      title={`${t("sidebar.savedTooltip")}${search.query}`}
                      onClick={() => {
                        go("inbox");
                        useSearchStore.getState().setQuery(search.query);
                      }}
                    >
                      <span className="label-row__dot" style={{ background: search.color }} />
                      <span className="nav-list__text">{search.name}</span>
                    </button>
                    <button
                      type="button"
                      className="label-row__action"
                      title={t("sidebar.savedRemove")}
                      aria-label={t("sidebar.savedRemove")}
                      onClick={() => inboxStore().getState().removeSavedSearch(search.id)}
                    >
                      ×
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </>
        )}

        <SectionHeader
          label={t("sidebar.labels")}
          open={!closed.labels}
          onToggle={() => toggle("labels")}
        >
          <button
            type="button"
            className="label-row__action"
            title={t("sidebar.newLabel")}
            aria-label={t("sidebar.newLabel")}
            onClick={() => {
              if (closed.labels) toggle("labels");
              setAdding(null);
            }}
          >
            +
          </button>
        </SectionHeader>
        {!closed.labels && (
          <LabelTree nodes={counts.labels} ctx={ctx} adding={adding} setAdding={setAdding} />
        )}
      </div>

      <div className="sidebar__footer">
        <ul className="nav-list">
          <NavButton
            entry={{
              view: "settings",
              label: "sidebar.settings",
              tooltip: "sidebar.settingsTooltip",
            }}
            active={active === "settings"}
            onClick={() => go("settings")}
          />
        </ul>
        <div className="sidebar__hints">
          <button
            type="button"
            className="sidebar__hint"
            title={t("sidebar.searchTooltip")}
            onClick={() => {
              if (useUiStore.getState().activeView !== "inbox") go("inbox");
              focusSearchField();
            }}
          >
            <kbd>/</kbd> {t("sidebar.search")}
          </button>
          <button
            type="button"
            className="sidebar__hint"
            title={t("sidebar.shortcutsTooltip")}
            onClick={toggleShortcutOverview}
          >
            <kbd>?</kbd> {t("sidebar.shortcuts")}
          </button>
          <button
            type="button"
            className="sidebar__hint"
            title={t("sidebar.roadmapTooltip")}
            onClick={openRoadmap}
          >
            {t("sidebar.roadmap")}
          </button>
        </div>
        <DesktopDownloadCard />
      </div>
    </nav>
  );
}
