// The follow-up choice made in a composer, kept for a minute so the tracking of the sent mail can
// take it: keyed by thread when known, else by recipient and subject.

/** Working days, or null for "no follow-up". */
export type FollowUpOverride = number | null;

const LIFETIME_MS = 60_000;
const entries = new Map<string, { override: FollowUpOverride; setAt: number }>();

const byThread = (threadId: string) => `thread:${threadId}`;
const byMail = (recipient: string, subject: string) =>
  `${recipient.trim().toLowerCase()}|${subject.trim().toLowerCase()}`;

function purge(now: number): void {
  for (const [key, entry] of entries) if (now - entry.setAt > LIFETIME_MS) entries.delete(key);
}

export function setFollowUpOverride(
  recipient: string,
  subject: string,
  override: FollowUpOverride,
  threadId?: string,
  now = Date.now(),
): void {
  purge(now);
  entries.set(threadId ? byThread(threadId) : byMail(recipient, subject), { override, setAt: now });
}

/** The choice for this mail, removed once taken; undefined when none was made. */
export function takeFollowUpOverride(
  recipient: string,
  subject: string,
  threadId?: string,
  now = Date.now(),
): FollowUpOverride | undefined {
  purge(now);
  for (const key of [threadId ? byThread(threadId) : null, byMail(recipient, subject)]) {
    if (key === null) continue;
    const entry = entries.get(key);
    if (entry) {
      entries.delete(key);
      return entry.override;
    }
  }
  return undefined;
}

export function resetFollowUpOverridesForTest(): void {
  entries.clear();
}
