// The recent messages of the user's sent threads (the last two of each, a hundred at most), read
// once per account and session: they teach the contacts and the "often along" Cc suggestions.

import { currentMailProvider, type Message } from "../mail";

const LIMIT = 100;
const loaded = new Map<string, Promise<Message[]>>();

async function load(): Promise<Message[]> {
  const provider = currentMailProvider();
  const threads = await provider.fetchThreads("sent");
  const messages: Message[] = [];
  for (const thread of threads) {
    if (messages.length >= LIMIT) break;
    const full = thread.messages ?? (await provider.fetchThread(thread.id)).messages ?? [];
    messages.push(...full.slice(-2).slice(0, LIMIT - messages.length));
  }
  return messages;
}

/** The sample of `accountId`; a failed read is tried again at the next call. */
export function sentSample(accountId: string): Promise<Message[]> {
  let sample = loaded.get(accountId);
  if (!sample) {
    sample = load();
    loaded.set(accountId, sample);
    sample.catch(() => loaded.delete(accountId));
  }
  return sample;
}
