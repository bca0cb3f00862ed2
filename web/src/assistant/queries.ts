// The reading view's assistant queries: the dwell before asking, the summary, the sensitivity of
// the latest incoming message and the instant replies, each keyed so that an answer for another
// thread, message count or setting never shows here.

import { useQuery } from "@tanstack/react-query";
import { useEffect, useState } from "react";

import { assistantDefaults, call } from "../engine";
import { useLocale } from "../i18n";
import type { Message, Thread } from "../mail";
import { useSettings } from "../settings";
import { currentAssistant, externalAiAllowed, type FreeSlot, toAssistantMessage } from "./client";

const DAY_MS = 24 * 60 * 60 * 1000;
const REPLIES_FRESH_MS = 5 * 60 * 1000;
// With 0 days kept a summary is never fresh and leaves the cache soon after its last use.
const UNKEPT_GC_MS = 5 * 60 * 1000;

/** True once `key` has stayed the same for `ms` (a new key starts the wait again). */
export function useDwell(key: string | null, ms: number = assistantDefaults.dwellMs): boolean {
  const [wait, setWait] = useState<{ key: string | null; passed: boolean }>({ key, passed: false });
  // A new key waits again from this render on: coming back to a thread whose wait passed
  // earlier must not count as having stayed.
  if (wait.key !== key) setWait({ key, passed: false });
  useEffect(() => {
    if (key === null) return;
    const timer = window.setTimeout(
      () => setWait((w) => (w.key === key ? { key, passed: true } : w)),
      ms,
    );
    return () => window.clearTimeout(timer);
  }, [key, ms]);
  return key !== null && wait.key === key && wait.passed;
}

/** The latest message the user did not send (their own sent copies carry the "sent" label). */
export function latestIncoming(messages: Message[]): Message | undefined {
  return messages.findLast((m) => !(m.labels ?? []).some((l) => l.toLowerCase() === "sent"));
}

export function useThreadSummary(
  thread: Thread | undefined,
  messages: Message[],
  dwelled: boolean,
) {
  const locale = useLocale();
  const autoSummarize = useSettings((s) => s.ai.autoSummarize);
  const days = useSettings((s) => s.privacy.cacheSummariesDays);
  const allowed = externalAiAllowed();
  const key = call("assistant.summaryCacheKey", {
    threadId: thread?.id ?? "",
    messageCount: messages.length,
    locale,
    serviceAllowed: allowed,
    cacheDays: days,
  });
  return useQuery({
    queryKey: key,
    enabled: thread !== undefined && autoSummarize && dwelled && messages.length > 0,
    staleTime: days > 0 ? days * DAY_MS : 0,
    gcTime: days > 0 ? days * DAY_MS : UNKEPT_GC_MS,
    queryFn: async () => {
      if (!thread) throw new Error("no thread");
      const summary = await currentAssistant().summarizeThread(thread, messages, locale);
      const text = call("assistant.postProcessSummary", {
        text: summary.text,
        messages: messages.map(toAssistantMessage),
        locale,
      });
      return { ...summary, text, bullets: call("assistant.summaryBullets", { text }) };
    },
  });
}

export function useSensitivity(message: Message | undefined) {
  return useQuery({
    queryKey: ["assistant-sensitivity", message?.id ?? ""],
    enabled: message !== undefined,
    staleTime: Infinity,
    queryFn: () => {
      if (!message) throw new Error("no message");
      return currentAssistant().detectSensitivity(message);
    },
  });
}

export function useInstantReplies(
  thread: Thread | undefined,
  messages: Message[],
  dwelled: boolean,
  slots: FreeSlot[] = [],
) {
  const locale = useLocale();
  const tone = useSettings((s) => s.ai.writingTone);
  const length = useSettings((s) => s.ai.writingLength);
  const threshold = useSettings((s) => s.ai.confidenceThreshold);
  const latest = latestIncoming(messages);
  const labels = (thread?.latestLabels ?? []).map((l) => l.toLowerCase());
  const bulk =
    latest === undefined ||
    ["newsletter", "automated", "marketing"].some((l) => labels.includes(l)) ||
    call("assistant.bulkMailTest", {
      message: toAssistantMessage(latest),
    });
  const day = new Date().toDateString();
  return useQuery({
    queryKey: [
      "assistant-replies",
      thread?.id ?? "",
      messages.length,
      latest?.id ?? "",
      "no-style",
      tone,
      length,
      day,
      slots.length,
      slots[0]?.start ?? "",
      threshold,
      locale,
      externalAiAllowed(),
    ],
    enabled: thread !== undefined && !bulk && dwelled,
    staleTime: REPLIES_FRESH_MS,
    queryFn: async () => {
      if (!thread) throw new Error("no thread");
      const suggestions = await currentAssistant().generateInstantReplies(
        thread,
        messages,
        null,
        locale,
        { availableSlots: slots },
      );
      return call("assistant.filterByThreshold", { suggestions, threshold: Math.round(threshold) });
    },
  });
}
