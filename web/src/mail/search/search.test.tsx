// @vitest-environment jsdom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { call } from "../../engine";
import { initEngineForTests } from "../../engine/testing";
import { advance, cleanup, render } from "../../ui/renderForTest";
import { demoMailProvider } from "../currentProvider";
import { ThreadList } from "../list/ThreadList";
import { accountScope, mailKeys } from "../queries/keys";
import type { Thread } from "../types";
import { SearchIndexFeed } from "./indexFeed";
import { SearchPane } from "./SearchPane";
import { searchStore } from "./searchStore";

beforeAll(initEngineForTests);
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  localStorage.clear();
});

function thread(id: string, subject: string, mailId: string): Thread {
  return {
    id,
    accountId: "acc-1",
    subject,
    mailIds: [mailId],
    participants: [{ email: "jan@acme.nl", name: "Jan" }],
    lastActiveAt: "2026-12-01T10:00:00.000Z",
    aiSummary: null,
    hasAttachments: false,
    isMuted: false,
    latestFrom: { email: "jan@acme.nl", name: "Jan" },
    latestSnippet: "",
  } as unknown as Thread;
}

describe("the search index feed", () => {
  it("follows the cached lists and messages by id", () => {
    const client = new QueryClient();
    const feed = new SearchIndexFeed(client, "scope-a");
    feed.start();
    const found = (query: string) =>
      call("search.indexQuery", { query, now: Date.now() }).hits.map((h) => h.id);
    const page = (threads: Thread[]) => ({
      pages: [{ threads, nextBefore: null }],
      pageParams: [null],
    });
    const inbox = mailKeys.threads("inbox", "scope-a", null);

    client.setQueryData(
      inbox,
      page([thread("t1", "Offerte dak", "m1"), thread("t2", "Planning", "m2")]),
    );
    // Another mailbox's list stays out; every list of this one is in, trash included.
    client.setQueryData(
      mailKeys.threads("inbox", "scope-b", null),
      page([thread("t3", "Offerte", "m3")]),
    );
    client.setQueryData(
      mailKeys.threads("trash", "scope-a", null),
      page([thread("t4", "Offerte", "m4")]),
    );
    expect(found("offerte").sort()).toEqual(["t1", "t4"]);
    client.removeQueries({ queryKey: mailKeys.threads("trash", "scope-a", null) });
    expect(found("offerte")).toEqual(["t1"]);

    client.setQueryData(mailKeys.mail("m2"), {
      id: "m2",
      bodyText: "Zie de offerte",
      to: [],
      labels: [],
      status: "read",
    });
    expect(found("offerte").sort()).toEqual(["t1", "t2"]);

    client.setQueryData(inbox, page([thread("t2", "Planning", "m2")]));
    expect(found("offerte")).toEqual(["t2"]);
    feed.stop();
  });
});

describe("the search bar", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    searchStore().reset();
  });

  const mount = () => {
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    return render(
      <QueryClientProvider client={client}>
        <SearchPane label={null} onClearLabel={() => {}} onShowInbox={() => {}}>
          <ThreadList
            view="inbox"
            folder="inbox"
            browseFolder="inbox"
            subfolderId={null}
            selectedThreadId={null}
            onSelect={() => {}}
            label={null}
            onClearLabel={() => {}}
          />
        </SearchPane>
      </QueryClientProvider>,
    );
  };
  const type = (container: HTMLElement, text: string) => {
    const input = container.querySelector("input[type=search]") as HTMLInputElement;
    act(() => {
      // React reads the value through the prototype's setter, as a browser's typing does.
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set?.call(input, text);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
  };

  it.each([
    ["a", false],
    [" a ", false],
    ["ab", true],
  ])("typing %j asks the service: %s", (text, asked) => {
    const searchThreads = vi.fn(() => Promise.resolve([] as Thread[]));
    Object.assign(demoMailProvider(), { searchThreads });
    const container = mount();
    type(container, text);
    advance(2000);
    expect(searchThreads).toHaveBeenCalledTimes(asked ? 1 : 0);
    // Only a text of 2 or more characters becomes a recent search.
    expect(JSON.parse(localStorage.getItem("tarvel:recentSearches") ?? "[]")).toEqual(
      asked ? ["ab"] : [],
    );
    Object.assign(demoMailProvider(), { searchThreads: undefined });
  });

  it("applies a Dutch phrase after a pause, and undo brings the typed text back", () => {
    const container = mount();
    type(container, "van jan met bijlage");
    advance(700);
    expect(searchStore().query).toBe("from:jan has:attachment");
    const undo = [...container.querySelectorAll("button")].find((b) => b.textContent === "Undo");
    act(() => undo?.click());
    expect(searchStore().query).toBe("van jan met bijlage");
    advance(700);
    expect(searchStore().query).toBe("van jan met bijlage"); // not translated again
  });

  it("clearing the text switches the refine toggles off", () => {
    searchStore().setQuery("offerte");
    searchStore().toggleRefine("unread");
    searchStore().setQuery("  ");
    expect(searchStore().refine.unread).toBe(false);
    expect(accountScope()).toBeTypeOf("string");
  });
});
