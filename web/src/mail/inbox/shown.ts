// The rows of the thread list as the user sees them (pins first, the read toggle and the bundle
// applied, reminder views, search results), published by the list so that an action started
// elsewhere (the action bar, a window key) picks the next thread from the same rows.

let shown: readonly string[] | null = null;

/** The list drew these rows; null when no list is shown. */
export function publishShownIds(ids: readonly string[] | null): void {
  shown = ids;
}

export function shownIds(): readonly string[] | null {
  return shown;
}
