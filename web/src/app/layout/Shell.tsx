import "./shell.css";

import { AiCostsScreen } from "../../aicosts/AiCostsScreen";
import { AgendaView } from "../../calendar";
import {
  ComposeHost,
  openDraftThread,
  openNewMail,
  PlannedSends,
  useComposerStore,
} from "../../compose";
import { call } from "../../engine";
import { useT } from "../../i18n";
import {
  type ComposeButton,
  SearchPane,
  ThreadActionBar,
  ThreadList,
  useMailBackground,
} from "../../mail";
import { AddMailbox } from "../../onboarding";
import { ReadingPane } from "../../reading";
import { RoadmapWindow } from "../../roadmap";
import { SettingsScreen } from "../../settings";
import { ShortcutOverview } from "../../shortcuts";
import { useDocumentTitle } from "../navigation/documentTitle";
import { useSelectionFollowsMailbox } from "../navigation/selectionFollowsMailbox";
import { useUiStore, type View } from "../navigation/UiStore";
import { useAddressSync } from "../navigation/useAddressSync";
import { useMailboxAccent } from "./mailboxAccent";
import { OfflineNotice } from "./OfflineNotice";
import { Placeholder } from "./Placeholder";
import { Sidebar } from "./Sidebar";
import { useShellShortcuts } from "./useShellShortcuts";

/** The action bar's writing buttons: a local draft opens in the dialog, a reply in the dock. */
function composeFromActionBar(button: ComposeButton, threadId: string): void {
  if (button === "compose") openNewMail();
  else if (button === "editDraft") void openDraftThread(threadId);
  else useComposerStore.getState().openInline({ threadId, mode: button });
}
const openDraft = (threadId: string) => void openDraftThread(threadId);

function MailLayout({ view }: { view: View }) {
  const thread = useUiStore((s) => s.selectedThreadId);
  const selectThread = useUiStore((s) => s.selectThread);
  const browseFolder = useUiStore((s) => s.outlookBrowseListFolder);
  const subfolder = useUiStore((s) => s.outlookInboxSubfolderId);
  const label = useUiStore((s) => s.activeLabel);
  const folder = call("mail.folderForView", { view, browseFolder });
  const clearLabel = () => useUiStore.setState({ activeLabel: null });
  return (
    <>
      <SearchPane
        label={label}
        onClearLabel={clearLabel}
        onShowInbox={() => useUiStore.getState().setActiveView("inbox")}
      >
        <ThreadList
          view={view}
          folder={folder}
          browseFolder={browseFolder}
          subfolderId={subfolder}
          selectedThreadId={thread}
          onSelect={selectThread}
          onOpenDraft={openDraft}
          label={label}
          onClearLabel={clearLabel}
        />
      </SearchPane>
      <div className="shell__reading">
        {view === "drafts" && <PlannedSends />}
        {thread !== null && (
          <ThreadActionBar
            view={view}
            folder={folder}
            threadId={thread}
            selectedThreadId={thread}
            onSelect={selectThread}
            onCompose={(button) => composeFromActionBar(button, thread)}
          />
        )}
        <ReadingPane threadId={thread} draftView={view === "drafts"} />
      </div>
    </>
  );
}

function MainArea({ view }: { view: View }) {
  const t = useT();
  switch (view) {
    case "agenda":
      return <AgendaView />;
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
  const view = useUiStore((s) => s.activeView);
  const browseFolder = useUiStore((s) => s.outlookBrowseListFolder);
  useShellShortcuts(view, call("mail.folderForView", { view, browseFolder }));
  useAddressSync();
  useSelectionFollowsMailbox();
  useDocumentTitle();
  useMailboxAccent();
  useMailBackground();
  return (
    <div className="shell" data-view={view}>
      {view === "aikosten" ? (
        <main className="shell__solo">
          <AiCostsScreen />
        </main>
      ) : (
        <>
          <Sidebar />
          <main className="shell__main" data-layout={view}>
            <MainArea view={view} />
          </main>
        </>
      )}
      <ComposeHost />
      <ShortcutOverview />
      <RoadmapWindow />
      <OfflineNotice />
    </div>
  );
}
