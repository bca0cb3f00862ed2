import "./shell.css";

import { call } from "../../engine";
import { useT } from "../../i18n";
import { SearchPane, ThreadList, useMailBackground } from "../../mail";
import { AddMailbox } from "../../onboarding";
import { RoadmapWindow } from "../../roadmap";
import { SettingsScreen } from "../../settings";
import { useDocumentTitle } from "../navigation/documentTitle";
import { useUiStore, type View } from "../navigation/UiStore";
import { useAddressSync } from "../navigation/useAddressSync";
import { useMailboxAccent } from "./mailboxAccent";
import { OfflineNotice } from "./OfflineNotice";
import { Placeholder } from "./Placeholder";
import { Sidebar } from "./Sidebar";

function MailLayout({ view }: { view: View }) {
  const t = useT();
  const thread = useUiStore((s) => s.selectedThreadId);
  const selectThread = useUiStore((s) => s.selectThread);
  const browseFolder = useUiStore((s) => s.outlookBrowseListFolder);
  const label = useUiStore((s) => s.activeLabel);
  const folder = call("mail.folderForView", { view, browseFolder });
  return (
    <>
      <SearchPane
        label={label}
        onClearLabel={() => useUiStore.setState({ activeLabel: null })}
        onShowInbox={() => useUiStore.getState().setActiveView("inbox")}
        selectedThreadId={thread}
        onSelect={selectThread}
      >
        <ThreadList
          folder={folder}
          selectedThreadId={thread}
          onSelect={selectThread}
          emptyTitle={t("shell.threads.emptyTitle")}
          emptyText={t("shell.threads.emptyText")}
        />
      </SearchPane>
      <Placeholder
        area="reading-pane"
        title={t(thread === null ? "shell.reading.noneTitle" : "shell.reading.loadingTitle")}
        text={t(thread === null ? "shell.reading.noneText" : "shell.reading.loadingText")}
      />
    </>
  );
}

function MainArea({ view }: { view: View }) {
  const t = useT();
  switch (view) {
    case "agenda":
      return (
        <Placeholder
          area="calendar"
          title={t("sidebar.calendar")}
          text={t("shell.calendar.text")}
        />
      );
    case "settings":
      return <SettingsScreen addMailbox={<AddMailbox />} />;
    case "ask-ai":
      return <Placeholder area="ask" title={t("shell.ask.title")} text={t("shell.ask.text")} />;
    case "aikosten":
    case "inbox":
    case "archive":
    case "reminders":
    case "reminders-waiting":
    case "sent":
    case "drafts":
    case "spam":
    case "trash":
    case "outlook-inbox-subfolders":
      return <MailLayout view={view} />;
  }
}

/** The main window once signed in (or in the demo): layout by view, with the overlays on top. */
export function Shell() {
  const t = useT();
  const view = useUiStore((s) => s.activeView);
  useAddressSync();
  useDocumentTitle();
  useMailboxAccent();
  useMailBackground();
  return (
    <div className="shell" data-view={view}>
      {view === "aikosten" ? (
        <main className="shell__solo">
          <Placeholder
            area="ai-costs"
            title={t("shell.aiCosts.title")}
            text={t("shell.aiCosts.text")}
          />
        </main>
      ) : (
        <>
          <Sidebar />
          <main className="shell__main" data-layout={view}>
            <MainArea view={view} />
          </main>
        </>
      )}
      <RoadmapWindow />
      <OfflineNotice />
    </div>
  );
}
