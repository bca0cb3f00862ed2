// The assistant behind one interface. OfflineAssistant answers from the engine's local rules and
// sends nothing anywhere; ServiceAssistant asks the service's model and falls back to the local
// answer on any failure, so callers never see a model or network error. The local rules are the
// default: the service is used only while the user allows an outside AI provider.

import { call, type EngineResult } from "../engine";
import type { Locale } from "../i18n";
import type { Message, Thread } from "../mail";
import { serviceFetch } from "../service/request";
import { settingsStore } from "../settings";

export type AssistantMessage = ReturnType<typeof toAssistantMessage>;
export type ThreadSummaryResult = EngineResult<"assistant.offlineSummary">;
export type ReplySuggestion = EngineResult<"assistant.offlineInstantReplies">[number];
export type SensitivityVerdict = EngineResult<"assistant.detectSensitivity">;

export interface FreeSlot {
  start: string;
  end: string;
  fullLabel: string;
}

export interface StyleProfile {
  toneOfVoice?: string;
  addressing?: string;
  averageLength?: string;
  signature?: string;
  closings?: string[];
}

export interface Assistant {
  readonly name: "OpenAI" | "Mock";
  summarizeThread(
    thread: Thread,
    messages: Message[],
    locale: Locale,
  ): Promise<ThreadSummaryResult>;
  generateInstantReplies(
    thread: Thread,
    messages: Message[],
    profile: StyleProfile | null,
    locale: Locale,
    options: { availableSlots: FreeSlot[] },
  ): Promise<ReplySuggestion[]>;
  detectSensitivity(message: Message): Promise<SensitivityVerdict>;
  writeFromPrompt(prompt: string, locale: Locale): Promise<string>;
}

/** The fields of a message the engine's assistant rules read. */
export function toAssistantMessage(m: Message) {
  return {
    id: m.id,
    from: m.from.name ? { email: m.from.email, name: m.from.name } : { email: m.from.email },
    subject: m.subject,
    bodyText: m.bodyText,
    bodyHtml: m.bodyHtml,
    receivedAt: m.receivedAt,
    labels: m.labels,
  };
}

function writingSettings(locale: Locale) {
  const ai = settingsStore().getState().ai;
  return { tone: ai.writingTone, length: ai.writingLength, locale };
}

function profileArg(profile: StyleProfile | null) {
  return profile ? { profile } : {};
}

export const offlineAssistant: Assistant = {
  name: "Mock",
  summarizeThread: (_thread, messages, locale) =>
    Promise.resolve(
      call("assistant.offlineSummary", {
        messages: messages.map(toAssistantMessage),
        locale,
        now: new Date().toISOString(),
      }),
    ),
  generateInstantReplies: (_thread, messages, profile, locale, options) =>
    Promise.resolve(
      call("assistant.offlineInstantReplies", {
        messages: messages.map(toAssistantMessage),
        ...profileArg(profile),
        settings: writingSettings(locale),
        slots: options.availableSlots,
      }),
    ),
  detectSensitivity: (message) =>
    Promise.resolve(call("assistant.detectSensitivity", { message: toAssistantMessage(message) })),
  writeFromPrompt: (prompt, locale) =>
    Promise.resolve(call("assistant.writeFromPromptOffline", { prompt, locale })),
};

/** One model request to the service; the answer's text, or an Error with the engine's text. */
export async function assistantRequest(body: string): Promise<string> {
  const response = await serviceFetch("/ai/messages", { method: "POST", body });
  const text = await response.text();
  return call("assistant.parseAnswer", { status: response.status, body: text });
}

async function cachedSummary(threadId: string, count: number, locale: Locale) {
  try {
    const query = new URLSearchParams({ threadId, messageCount: String(count), locale });
    const response = await serviceFetch(`/ai/summary?${query.toString()}`);
    if (!response.ok) return null;
    const body = (await response.json()) as { text?: unknown };
    return typeof body.text === "string" ? body.text : null;
  } catch {
    return null;
  }
}

function storeSummary(threadId: string, count: number, locale: Locale, text: string): void {
  const body = JSON.stringify({
    threadId,
    messageCount: count,
    locale,
    text,
    model: "gpt-4o-mini",
  });
  void serviceFetch("/ai/summary", { method: "POST", body }).catch(() => undefined);
}

async function orOffline<T>(work: () => Promise<T>, offline: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch {
    return offline();
  }
}

export const serviceAssistant: Assistant = {
  name: "OpenAI",
  summarizeThread: (thread, messages, locale) =>
    orOffline(
      async () => {
        const mails = messages.map(toAssistantMessage);
        let text = await cachedSummary(thread.id, messages.length, locale);
        if (text === null) {
          const request = call("assistant.summaryRequest", {
            subject: thread.subject,
            messages: mails,
            locale,
          });
          text = await assistantRequest(request.body);
          storeSummary(thread.id, messages.length, locale, text);
        }
        return call("assistant.serviceSummary", {
          answer: text,
          messages: mails,
          locale,
          now: new Date().toISOString(),
        });
      },
      () => offlineAssistant.summarizeThread(thread, messages, locale),
    ),
  generateInstantReplies: (thread, messages, profile, locale, options) =>
    orOffline(
      async () => {
        const request = call("assistant.instantRepliesRequest", {
          messages: messages.map(toAssistantMessage),
          ...profileArg(profile),
          settings: writingSettings(locale),
          slots: options.availableSlots,
          now: new Date().toISOString(),
        });
        const answer = await assistantRequest(request.body);
        return call("assistant.parseInstantReplies", { answer });
      },
      () => offlineAssistant.generateInstantReplies(thread, messages, profile, locale, options),
    ),
  // The same local rules on both paths: whether mail is sensitive is never asked outside.
  detectSensitivity: (message) => offlineAssistant.detectSensitivity(message),
  writeFromPrompt: (prompt, locale) =>
    orOffline(
      async () => {
        const request = call("assistant.writeFromPromptRequest", { prompt, locale });
        const answer = await assistantRequest(request.body);
        return call("assistant.finishAnswer", { finish: request.finish, answer });
      },
      () => offlineAssistant.writeFromPrompt(prompt, locale),
    ),
};

/** Whether the user allows an outside AI provider; settings that cannot be read mean no. */
export function externalAiAllowed(): boolean {
  try {
    return settingsStore().getState().privacy.externalAiProviderAllowed === true;
  } catch {
    return false;
  }
}

/** The assistant to use now (read at every call, so a changed setting counts at once). */
export function currentAssistant(): Assistant {
  return externalAiAllowed() ? serviceAssistant : offlineAssistant;
}
