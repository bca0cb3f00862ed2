// @vitest-environment jsdom
import "fake-indexeddb/auto";

import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../engine/testing";
import { draftRepo, type Message, messageId, type Thread, threadId } from "../mail";
import { accountsStore, activeAccountOf, settingsStore } from "../settings";
import { cleanup, render } from "../ui/renderForTest";
import { InlineComposer } from "./InlineComposer";
import { keptReplyFor, reopenKeptReply } from "./inlineKeep";

const anna = { email: "anna@x.nl", name: "Anna" };
// The user is whoever the active mailbox is.
const me = { email: "" };

const message = {
  id: messageId("m-1"),
  threadId: threadId("t-1"),
  from: anna,
  to: [me, { email: "bob@x.nl" }],
  cc: [{ email: "carl@x.nl" }],
  bcc: [],
  subject: "Planning",
  bodyHtml: "",
  bodyText: "Hoi",
  attachments: [],
} as unknown as Message;
const thread = {
  id: threadId("t-1"),
  subject: "Planning",
  participants: [anna, me],
} as unknown as Thread;

function type(area: HTMLTextAreaElement, text: string) {
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")?.set?.call(area, text);
    area.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function open(onCollapse: () => void) {
  const view = render(
    <QueryClientProvider client={new QueryClient()}>
      <InlineComposer
        thread={thread}
        messages={[message]}
        mode="replyAll"
        onCollapse={onCollapse}
      />
    </QueryClientProvider>,
  );
  const area = view.querySelector("textarea");
  if (!area) throw new Error("no body");
  return { view, area };
}

beforeAll(async () => {
  await initEngineForTests();
  me.email =
    activeAccountOf(accountsStore().getState())?.email ?? settingsStore().getState().account.email;
});
afterEach(cleanup);

describe("InlineComposer", () => {
  it("answers everyone but the user, with the Cc kept", () => {
    const { view, area } = open(() => undefined);
    expect(view.querySelector(".inline-composer__title")?.textContent).toContain(
      "Allen antwoord Anna en 2 anderen · Re: Planning",
    );
    const rows = [...view.querySelectorAll(".composer__row--static")].map((r) => r.textContent);
    expect(rows).toEqual(["AanAnna <anna@x.nl> · bob@x.nl", "Cccarl@x.nl"]);
    expect(area.getAttribute("aria-label")).toBe("Antwoordtekst, 3 ontvangers");
  });

  it("keeps typed text as a draft on Escape, and saves nothing when nothing was typed", async () => {
    const collapsed = vi.fn();
    const before = draftRepo.list().length;
    const first = open(collapsed);
    act(() => {
      first.area.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    expect(collapsed).toHaveBeenCalledTimes(1);
    cleanup();

    const second = open(collapsed);
    type(second.area, "Graag, tot donderdag");
    act(() => {
      second.area.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    expect(collapsed).toHaveBeenCalledTimes(2);
    await vi.waitFor(() => expect(draftRepo.list()).toHaveLength(before + 1));
    const [draft] = draftRepo.list();
    expect(draft).toMatchObject({
      bodyText: "Graag, tot donderdag",
      inReplyToMailId: "m-1",
      subject: "Re: Planning",
      to: [{ email: "anna@x.nl" }, { email: "bob@x.nl" }],
      cc: [{ email: "carl@x.nl" }],
    });
    expect(draftRepo.list()).toHaveLength(before + 1);
  });

  it("keeps a reply left open as its thread's draft, and brings it back into one draft", async () => {
    for (const d of draftRepo.list()) draftRepo.remove(d.id);
    const first = open(() => undefined);
    type(first.area, "Tot donderdag");
    // Another thread or view: the composer goes without being collapsed.
    cleanup();
    await vi.waitFor(() => expect(keptReplyFor(draftRepo.list(), "t-1")).toBeDefined());
    const kept = keptReplyFor(draftRepo.list(), "t-1")!;
    expect(kept.bodyText).toBe("Tot donderdag");

    await reopenKeptReply(kept);
    const again = open(() => undefined);
    expect(again.area.value).toBe("Tot donderdag");
    type(again.area, "Tot donderdag, 10 uur");
    act(() => {
      again.area.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    await vi.waitFor(() => expect(draftRepo.get(kept.id)?.bodyText).toBe("Tot donderdag, 10 uur"));
    expect(draftRepo.list()).toHaveLength(1);
  });
});
