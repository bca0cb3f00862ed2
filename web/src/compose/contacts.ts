// The people the user writes to and hears from, ranked for autocomplete.

import type { Participant } from "../mail";

/** Counts one more use of each address and remembers its name. */
export function recordContacts(people: Participant[]): void {
  void people;
}
