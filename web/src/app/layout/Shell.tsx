import "./shell.css";

import { RoadmapWindow } from "../../roadmap/RoadmapWindow";
import { SettingsScreen } from "../../settings/screens/SettingsScreen";
import { useDocumentTitle } from "../navigation/documentTitle";
import { useUiStore, type View } from "../navigation/UiStore";
import { useAddressSync } from "../navigation/useAddressSync";
import { useBackgroundTasks } from "./backgroundTasks";
import { useMailboxAccent } from "./mailboxAccent";
import { OfflineNotice } from "./OfflineNotice";
import { Placeholder } from "./Placeholder";
import { Sidebar } from "./Sidebar";

function MailLayout() {
  const thread = useUiStore((s) => s.selectedThreadId);
  return (
    <>
      <Placeholder
        area="thread-list"
        title="Nog geen berichten"
        text="Hier verschijnen de gesprekken van deze map zodra je mail is opgehaald."
      />
      <Placeholder
        area="reading-pane"
        title={thread === null ? "Geen gesprek geselecteerd" : "Gesprek laden"}
        text={
          thread === null
            ? "Kies links een gesprek om het hier te lezen."
            : "Het gesprek wordt hier getoond."
        }
      />
    </>
  );
}

function MainArea({ view }: { view: View }) {
  switch (view) {
    case "agenda":
      return <Placeholder area="calendar" title="Agenda" text="Je afspraken verschijnen hier." />;
    case "settings":
      return <SettingsScreen />;
    case "ask-ai":
      return (
        <Placeholder area="ask" title="Vraag het Tarvel" text="Zoek in al je mail en agenda." />
      );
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
      return <MailLayout />;
  }
}

/** The main window once signed in (or in the demo): layout by view, with the overlays on top. */
export function Shell() {
  const view = useUiStore((s) => s.activeView);
  useAddressSync();
  useDocumentTitle();
  useMailboxAccent();
  useBackgroundTasks();
  return (
    <div className="shell" data-view={view}>
      {view === "aikosten" ? (
        <main className="shell__solo">
          <Placeholder
            area="ai-costs"
            title="AI-kosten"
            text="Het overzicht van de assistentkosten verschijnt hier."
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
