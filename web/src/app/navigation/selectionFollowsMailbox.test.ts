// @vitest-environment jsdom
import { beforeAll, beforeEach, describe, expect, it } from "vitest";

import type { Account } from "../../engine";
import { initEngineForTests } from "../../engine/testing";
import { followStep } from "./selectionFollowsMailbox";
import { initialUiFields, useUiStore } from "./UiStore";

beforeAll(initEngineForTests);
beforeEach(() => useUiStore.setState(initialUiFields));

const accounts = [
  { id: "acc-1", providerConnectionId: "conn-1" },
  { id: "acc-2", providerConnectionId: "conn-2" },
] as Account[];

describe("the selection follows the mailbox", () => {
  it.each([
    ["a thread of the active mailbox", "gmail:conn-1:x", false, { kind: "none" }],
    [
      "a thread of another loaded mailbox",
      "gmail:conn-2:x",
      false,
      { kind: "activate", accountId: "acc-2" },
    ],
    ["a thread of a mailbox no account holds", "gmail:conn-9:x", false, { kind: "clear" }],
    ["the mailbox switched under a thread", "gmail:conn-2:x", true, { kind: "clear" }],
    ["a demo thread (no connection)", "thr-001", false, { kind: "none" }],
  ])("%s", (_name, threadId, accountChanged, step) => {
    expect(
      followStep({
        accounts,
        activeAccountId: "acc-1",
        connectionIds: ["conn-1", "conn-2"],
        threadId,
        accountChanged,
      }),
    ).toEqual(step);
  });

  it("does nothing while the active mailbox's connection is not loaded", () => {
    expect(
      followStep({
        accounts,
        activeAccountId: "acc-1",
        connectionIds: [],
        threadId: "gmail:conn-2:x",
        accountChanged: false,
      }),
    ).toEqual({ kind: "none" });
  });
});

describe("navigation", () => {
  it("a label filter shows the inbox without a thread; a split clears the label", () => {
    const ui = useUiStore.getState();
    ui.setOutlookMailboxBrowse({ listFolder: "outlook_mailbox_nested", graphFolderId: "g-1" });
    ui.selectThread("t1");
    ui.setActiveLabel("werk");
    expect(useUiStore.getState()).toMatchObject({
      activeView: "inbox",
      activeLabel: "werk",
      selectedThreadId: null,
      outlookInboxSubfolderId: null,
      outlookBrowseListFolder: "inbox_nested",
    });
    ui.setActiveSplit("split-vip");
    expect(useUiStore.getState()).toMatchObject({ activeSplitId: "split-vip", activeLabel: null });
  });

  it("selecting a thread takes the focus out of the search field", () => {
    document.body.innerHTML = '<form role="search"><input type="search" /></form>';
    const field = document.querySelector("input")!;
    field.focus();
    useUiStore.getState().selectThread("t1");
    expect(document.activeElement).not.toBe(field);
  });
});
