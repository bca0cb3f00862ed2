// @vitest-environment jsdom

import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { cleanup, inAct, render } from "../../ui/renderForTest";
import { addressQuery, readAddress } from "./address";
import { initialUiFields, useUiStore, type View } from "./UiStore";
import { useAddressSync } from "./useAddressSync";

function Synced() {
  useAddressSync();
  return null;
}

const address = () => `${location.pathname}${location.search}${location.hash}`;

function open(url: string) {
  history.replaceState(null, "", url);
  render(<Synced />);
}

function step(url: string) {
  history.pushState(null, "", url);
  inAct(() => window.dispatchEvent(new PopStateEvent("popstate")));
}

const selection = () => {
  const { activeView, selectedThreadId } = useUiStore.getState();
  return [activeView, selectedThreadId];
};

beforeEach(() => useUiStore.setState(initialUiFields));
afterEach(cleanup);

describe("reading the address", () => {
  it.each([
    ["?view=trash&thread=T", "trash", "T"],
    ["?view=agenda", "agenda", null],
    ["?view=bogus&thread=%20T7%20", null, "T7"],
    ["?view=aikosten", null, null],
    ["?thread=%20%20", null, null],
    ["", null, null],
  ])("%j names view %j and thread %j", (search, view, thread) => {
    expect(readAddress(search)).toEqual({ view, thread });
  });
});

describe("writing the address", () => {
  it.each<[string, View, string | null, string]>([
    ["?view=trash&thread=T", "inbox", null, ""],
    ["?utm=1&foo=2", "inbox", null, ""],
    ["", "inbox", "t1", "?view=inbox&thread=t1"],
    ["", "sent", null, "?view=sent"],
    [
      "?mail_connected=1&provider=gmail&connectionId=c1&x=y",
      "trash",
      "a b",
      "?mail_connected=1&provider=gmail&connectionId=c1&view=trash&thread=a+b",
    ],
  ])("from %j with %s/%s gives %j", (search, view, thread, query) => {
    expect(addressQuery(search, view, thread)).toBe(query);
  });
});

describe("address synchronisation", () => {
  it("selects view and thread from the address without writing it back", () => {
    open("/?view=trash&thread=T&utm=x#top");
    expect(selection()).toEqual(["trash", "T"]);
    expect(address()).toBe("/?view=trash&thread=T&utm=x#top");
  });

  it("leaves no query once the inbox is shown without a thread, and replaces the entry", () => {
    open("/?view=trash&thread=T#top");
    const entries = history.length;
    inAct(() => useUiStore.getState().setActiveView("inbox"));
    expect(address()).toBe("/#top");
    inAct(() => useUiStore.getState().selectThread("t2"));
    expect(address()).toBe("/?view=inbox&thread=t2#top");
    expect(history.length).toBe(entries);
  });

  it("ignores an unknown view", () => {
    open("/?view=nonsense&thread=T");
    expect(selection()).toEqual(["inbox", "T"]);
  });

  it("keeps the OAuth return parameters through a rewrite", () => {
    open("/?mail_connected=1&provider=outlook&connectionId=c7&other=1");
    inAct(() => useUiStore.getState().setActiveView("sent"));
    expect(address()).toBe("/?mail_connected=1&provider=outlook&connectionId=c7&view=sent");
  });

  it("follows back and forward, including the cost screen", () => {
    open("/");
    step("/?view=archive&thread=A");
    expect(selection()).toEqual(["archive", "A"]);
    step("/aikosten");
    expect(selection()).toEqual(["aikosten", null]);
    step("/");
    expect(selection()).toEqual(["inbox", null]);
    step("/?thread=B");
    expect(selection()).toEqual(["inbox", "B"]);
  });

  it("opens the cost screen from its path and leaves that address alone", () => {
    open("/aikosten?x=1");
    expect(selection()).toEqual(["aikosten", null]);
    inAct(() => useUiStore.getState().selectThread("t1"));
    expect(address()).toBe("/aikosten?x=1");
  });
});
