// The address rules of the shell: which view and thread an address names, and the query the
// shell writes back. Only the OAuth return parameters survive a rewrite.

import { type View, VIEWS } from "./UiStore";

export const AIKOSTEN_PATH = "/aikosten";
const KEPT_PARAMS = ["mail_connected", "provider", "connectionId"] as const;

/** Views an address may name; "aikosten" is reached through its own path only. */
const ADDRESS_VIEWS: ReadonlySet<string> = new Set<string>(VIEWS.filter((v) => v !== "aikosten"));

export interface AddressSelection {
  view: View | null;
  thread: string | null;
}

export function readAddress(search: string): AddressSelection {
  const params = new URLSearchParams(search);
  const view = params.get("view");
  const thread = params.get("thread")?.trim() ?? "";
  return {
    view: view !== null && ADDRESS_VIEWS.has(view) ? (view as View) : null,
    thread: thread === "" ? null : thread,
  };
}

/** The query ("" or "?…") for the current selection, keeping only the OAuth return parameters. */
export function addressQuery(currentSearch: string, view: View, thread: string | null): string {
  const current = new URLSearchParams(currentSearch);
  const next = new URLSearchParams();
  for (const name of KEPT_PARAMS) {
    for (const value of current.getAll(name)) next.append(name, value);
  }
  if (view !== "inbox" || thread !== null) next.set("view", view);
  if (thread !== null) next.set("thread", thread);
  const text = next.toString();
  return text === "" ? "" : `?${text}`;
}

/** What a back/forward step selects, given the view shown before it. */
export function selectionAfterHistoryStep(
  path: string,
  search: string,
  currentView: View,
): { view: View | null; thread: string | null } {
  if (path === AIKOSTEN_PATH) return { view: "aikosten", thread: null };
  const { view, thread } = readAddress(search);
  if (currentView === "aikosten" && view === null) return { view: "inbox", thread };
  return { view, thread };
}
