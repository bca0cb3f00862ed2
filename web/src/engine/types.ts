// The engine's records that the interface names. Each is declared once, beside its engine function,
// and generated from there; the few without a declaration of their own are derived from the map.

import type { EngineFunctions, ImportConstants } from "../../generated/engine-api";

export type {
  AccentSwatch,
  AccentTokens,
  Account,
  AccountsState,
  ActionBarButton,
  AiSummary,
  CalendarFileEvent,
  Category,
  DemoChange,
  DemoMailbox,
  Density,
  Draft,
  EmlMessage,
  ExistingSummary,
  Folder,
  HourRange,
  Identity,
  ImportConnection,
  ImportConstants,
  ImportRound,
  ImportStep,
  ImportTracker,
  InboxActionTexts,
  InboxNotice,
  KeyPress,
  KeyStep,
  LabelMarkers,
  LabelNode,
  LabelsState,
  Language,
  ListGroup,
  ListInput,
  ListPlan,
  ListResult,
  ListRow,
  ListThread,
  MailChangeEvent,
  MailConnection,
  MailProvider,
  MailRequest,
  MailStreamConstants,
  MailSyncResponse,
  Message,
  MessageId,
  MessageStatus,
  Participant,
  RebindCheck,
  Reminder,
  ReminderBadge,
  ReminderState,
  ResolvedAppearance,
  RowMessage,
  RowThread,
  SearchPanel,
  SearchRefine,
  SerializedAttachment,
  Settings,
  SettingsSection,
  ShortcutMatch,
  ShortcutsState,
  SidebarCounts,
  SignatureRecord,
  SpamNewsletterReport,
  SummaryMessage,
  ThemeSetting,
  ThreadId,
  ThreadSummary,
  ToastText,
  ZipListing,
} from "../../generated/engine-api";

type Result<F extends keyof EngineFunctions> = EngineFunctions[F]["result"];

export type ImportStepName = keyof ImportConstants["steps"];
export type LoadedSettings = Result<"settings.load">;
export type SyncResultText = Result<"accounts.syncResult">;
/** Placeholder values for a text, by placeholder name. */
export type TextValues = NonNullable<EngineFunctions["i18n.translate"]["args"]["values"]>;

export type CredentialField =
  "slackWebhookUrl" | "taskProviderApiKey" | "linearApiKey" | "crmApiKey";
