// Every kind of service data in the query cache: the first element of each query key. Whether a
// kind is kept on disk across restarts is stated here once; the cache writer and the engine's
// selection follow this list.

const KINDS = {
  threads: { persisted: true },
  thread: { persisted: true },
  "thread-mails": { persisted: true },
  mail: { persisted: true },
  ai: { persisted: true },
  "auto-label-llm": { persisted: true },
  "day-brief-narrative": { persisted: true },
  "outlook-mailbox-folder-tree": { persisted: false },
  "categories-list": { persisted: false },
  "mail-search": { persisted: false },
  calendar: { persisted: false },
} as const satisfies Record<string, { persisted: boolean }>;

export type QueryKind = keyof typeof KINDS;

export const QUERY_KINDS = Object.keys(KINDS) as QueryKind[];

export const PERSISTED_KINDS: readonly QueryKind[] = QUERY_KINDS.filter(
  (kind) => KINDS[kind].persisted,
);

/** A query key: its kind first, then what identifies the data within the kind. */
export function queryKey<K extends QueryKind, P extends readonly unknown[]>(
  kind: K,
  ...parts: P
): readonly [K, ...P] {
  return [kind, ...parts];
}
