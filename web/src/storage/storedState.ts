// Everything the interface keeps on this machine, declared once: where it is kept, whose it is,
// the version of its record and which fields are secret. A persisted store is made from its
// entry here, and a different user's sign-in clears what this table says is the user's.

export type Owner = "user" | "installation";

export interface StoredEntry {
  /** A local storage key, the start of a family of keys, or an object database's name. */
  key: string;
  place?: "key" | "prefix" | "database";
  owner: Owner;
  /** The version of a `{state, version}` record; required to make a persisted store. */
  version?: number;
  /** Fields kept in the credential store (as "<secretPrefix><field>"), never in the text. */
  secretFields?: readonly string[];
  secretPrefix?: string;
  /** Parts of an installation's record that belong to the signed-in user. */
  userParts?: readonly string[];
  /** The key earlier versions of the program wrote it under; moved once at start. */
  formerKey?: string;
}

export const STORED_STATE = {
  settings: {
    key: "tarvel-settings",
    owner: "installation",
    version: 17,
    formerKey: "brenix-settings",
    userParts: ["account", "integrations"],
    secretFields: ["slackWebhookUrl", "taskProviderApiKey", "linearApiKey", "crmApiKey"],
    secretPrefix: "integration.",
  },
  accounts: { key: "tarvel-accounts", owner: "user", version: 1, formerKey: "brenix-accounts" },
  inbox: { key: "tarvel-inbox", owner: "user", version: 1, formerKey: "brenix-inbox" },
  labels: { key: "tarvel-labels", owner: "user", version: 2, formerKey: "brenix-labels" },
  collab: { key: "tarvel-collab", owner: "user", formerKey: "brenix-collab" },
  snippets: { key: "tarvel-snippets", owner: "user", formerKey: "brenix-snippets" },
  sharedSnippets: {
    key: "tarvel-shared-snippets",
    owner: "user",
    formerKey: "brenix-shared-snippets",
  },
  contacts: { key: "tarvel-contacts", owner: "user", version: 2, formerKey: "brenix-contacts" },
  style: { key: "tarvel-style", owner: "user", formerKey: "brenix-style" },
  awaitingReplyLearning: { key: "tarvel-awaiting-reply-learning", owner: "user" },
  // Both are kept as a plain JSON list; the version is that of the key's name.
  reminders: { key: "tarvel-reminders-v1", owner: "user", version: 1 },
  drafts: { key: "tarvel-drafts-v1", owner: "user", version: 1 },
  recentSearches: { key: "tarvel:recentSearches", owner: "user" },
  appointmentCards: { key: "tarvel.appointmentCard.", place: "prefix", owner: "user" },
  composeAttachments: {
    key: "tarvel-compose-attachments-v1",
    place: "database",
    owner: "user",
    version: 1,
  },
  shortcuts: {
    key: "tarvel-shortcuts",
    owner: "installation",
    version: 2,
    formerKey: "brenix-shortcuts",
  },
  dayBriefCollapsed: {
    key: "tarvel-day-brief-collapsed",
    owner: "installation",
    formerKey: "brenix-day-brief-collapsed",
  },
  dataOwner: { key: "tarvel-data-owner", owner: "installation" },
  sessionToken: { key: "tarvel_session_token", owner: "installation" },
  desktopLoginState: { key: "tarvel_desktop_login_state", owner: "installation" },
  welcomed: { key: "tarvel_welcomed", owner: "installation" },
  legacyLocale: { key: "tarvel-locale", owner: "installation" },
} as const satisfies Record<string, StoredEntry>;

export type StoredName = keyof typeof STORED_STATE;

/** The entry of `name`; a name the table lacks is refused. */
export function storedEntry(name: StoredName): StoredEntry {
  const entry: StoredEntry | undefined = (STORED_STATE as Record<string, StoredEntry>)[name];
  if (!entry || !Object.hasOwn(STORED_STATE, name)) {
    throw new Error(`"${name}" staat niet in de tabel van opgeslagen gegevens`);
  }
  return entry;
}

/** The credential store's name of a secret field of `name`. */
export function secretName(name: StoredName, field: string): string {
  return `${storedEntry(name).secretPrefix ?? ""}${field}`;
}
