// The random part of client-made ids (`makeId`, new accounts and categories): the engine takes no
// entropy of its own, so the interface supplies it.

/** `length` random characters 0-9 and a-z. */
export function randomBase36(length: number): string {
  let text = "";
  while (text.length < length) text += Math.floor(Math.random() * 36).toString(36);
  return text;
}
