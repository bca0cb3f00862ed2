// The list as drawn, one entry per line: the newsletter bundle's header and (when open) its rows
// above everything, then group headers and rows. Rows and headers have fixed heights.

import type { ListGroup } from "../../engine";

export type Entry =
  | { kind: "bundle"; count: number; open: boolean }
  | { kind: "group"; group: ListGroup }
  | { kind: "row"; id: string; bundled: boolean };

export const HEADER_HEIGHT = 28;
export const ROW_HEIGHT = { comfortable: 84, compact: 68 } as const;

export function listEntries(
  ids: readonly string[],
  groups: readonly ListGroup[],
  bundle: readonly string[],
  bundleOpen: boolean,
): Entry[] {
  const out: Entry[] = [];
  if (bundle.length > 0) {
    out.push({ kind: "bundle", count: bundle.length, open: bundleOpen });
    if (bundleOpen) for (const id of bundle) out.push({ kind: "row", id, bundled: true });
  }
  if (groups.length === 0) {
    for (const id of ids) out.push({ kind: "row", id, bundled: false });
    return out;
  }
  let at = 0;
  for (const group of groups) {
    out.push({ kind: "group", group });
    for (const id of ids.slice(at, at + group.count)) out.push({ kind: "row", id, bundled: false });
    at += group.count;
  }
  return out;
}

/** Whether the next page is due: the last drawn row is within the last 10 rows. */
export function nearEnd(lastDrawn: number, entries: number): boolean {
  return entries > 0 && lastDrawn >= entries - 10;
}
