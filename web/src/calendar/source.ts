// Which calendar serves the screens, decided at every call from the accounts, the session and
// the settings, and the merged listing of the agenda over the linked mailboxes.

import { type Account, call } from "../engine";
import { currentProviderKind } from "../mail";
import { useSessionStore } from "../session";
import { accountsStore, settingsStore } from "../settings";
import { DemoCalendar, NoCalendar, ServiceCalendar } from "./providers";
import { byStart, type CalendarEvent, type CalendarProvider } from "./types";

let demo: DemoCalendar | null = null;
let service: ServiceCalendar | null = null;
const none = new NoCalendar();

export function demoCalendar(): DemoCalendar {
  demo ??= new DemoCalendar();
  return demo;
}

/** For tests: the next use builds a fresh demo week. */
export function resetCalendarsForTest(): void {
  demo = null;
  service = null;
}

export interface LinkedMailbox {
  connectionId: string;
  label: string;
  color: string;
}

export function isMock(): boolean {
  return currentProviderKind() !== "backend";
}

function connectionIds(): string[] {
  return useSessionStore.getState().connections.flatMap((c) => (c.id ? [c.id] : []));
}

export function linkedMailboxes(
  accounts: readonly Account[] = accountsStore().getState().accounts,
  ids: readonly string[] = connectionIds(),
): LinkedMailbox[] {
  return accounts
    .filter((a) => a.providerConnectionId !== undefined && ids.includes(a.providerConnectionId))
    .map((a) => ({
      connectionId: a.providerConnectionId ?? "",
      label: a.displayName.trim() || a.email,
      color: a.color,
    }));
}

export function activeConnection(): string | undefined {
  const { accounts, activeAccountId } = accountsStore().getState();
  const ids = connectionIds();
  const own = accounts.find((a) => a.id === activeAccountId)?.providerConnectionId;
  if (own !== undefined && ids.includes(own)) return own;
  return ids[0];
}

/** "merged" or one linked connection id, for the requested scope. */
export function effectiveScope(requested: string, linked = linkedMailboxes()): string {
  if (linked.length === 0) return "merged";
  if (linked.length === 1) return linked[0]?.connectionId ?? "merged";
  if (requested === "merged") return "merged";
  if (linked.some((m) => m.connectionId === requested)) return requested;
  const active = activeConnection();
  return linked.some((m) => m.connectionId === active) && active ? active : "merged";
}

/** The calendar of a connection (the active one without): none signed in without a mailbox. */
export function calendarFor(connectionId?: string): CalendarProvider {
  const signedIn = useSessionStore.getState().status === "authenticated";
  if (isMock()) return signedIn ? none : demoCalendar();
  const id = connectionId ?? activeConnection();
  if (id === undefined) return signedIn ? none : demoCalendar();
  if (service?.connectionId !== id) service = new ServiceCalendar(id);
  return service;
}

/** The agenda's listing: every linked mailbox for "merged", else the chosen one; failing ones are left out. */
export async function agendaEvents(
  start: Date,
  end: Date,
  scope: string,
): Promise<CalendarEvent[]> {
  if (isMock()) return calendarFor().listEvents(start, end);
  const linked = linkedMailboxes();
  const chosen = effectiveScope(scope, linked);
  const ids = chosen === "merged" ? linked.map((m) => m.connectionId) : [chosen];
  if (ids.length === 0) return calendarFor().listEvents(start, end);
  const settled = await Promise.allSettled(
    ids.map((id) => new ServiceCalendar(id).listEvents(start, end)),
  );
  return settled.flatMap((s) => (s.status === "fulfilled" ? s.value : [])).sort(byStart);
}

/** The colour an event is drawn in: the user's choice, its mailbox, its category, its own. */
export function colourOf(event: CalendarEvent): string | undefined {
  const settings = settingsStore().getState();
  const chosen = settings.calendar.eventColorById[event.id];
  if (chosen) return chosen;
  const account = accountsStore()
    .getState()
    .accounts.find(
      (a) => event.mailboxConnectionId && a.providerConnectionId === event.mailboxConnectionId,
    );
  if (account) return account.color;
  const category = settings.categories.find((c) => c.id === event.categoryId);
  return category?.color ?? event.color;
}

export function scopeFromSettings(): string {
  const { accounts } = accountsStore().getState();
  return call("accounts.scope", {
    accounts,
    stored: settingsStore().getState().calendar.agendaScope,
  });
}
