// @vitest-environment jsdom

import { act } from "react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";

import { initEngineForTests } from "../../engine/testing";
import { useSessionStore } from "../../session/SessionStore";
import { accountsStore } from "../../settings";
import { resetAccountsStoreForTest } from "../../settings/accounts/AccountsStore";
import { cleanup, click, inAct, render } from "../../ui/renderForTest";
import { AccountMenu } from "./AccountMenu";

beforeAll(initEngineForTests);

afterEach(() => {
  cleanup();
  localStorage.clear();
  resetAccountsStoreForTest();
});

function type(input: HTMLInputElement | null, value: string) {
  if (!input) throw new Error("no field");
  const field = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value");
  act(() => {
    // React tracks the value it set: the prototype's setter makes the change visible to it.
    field?.set?.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

const byText = (view: HTMLElement, text: string) =>
  [...view.querySelectorAll("button")].find((b) => b.textContent === text) ?? null;

function addDemoAccount(view: HTMLElement, email: string, name: string) {
  click(view.querySelector(".account-menu__button"));
  click(byText(view, "Demo-account toevoegen"));
  type(view.querySelector("input[type=email]"), email);
  type(view.querySelector("input[type=text]"), name);
  click(byText(view, "Toevoegen"));
}

describe("AccountMenu for a guest", () => {
  it.each([
    ["an address without @ adds nothing", "sanne.example.com", "", null],
    ["the name defaults to the part before @", " sanne@example.com ", "", "sanne"],
    ["a name given is kept", "sanne@example.com", " Sanne B ", "Sanne B"],
  ])("%s", (_, email, name, added) => {
    inAct(() => useSessionStore.setState({ status: "guest", demo: true, user: null }));
    const before = accountsStore().getState().accounts;
    const view = render(<AccountMenu />);
    addDemoAccount(view, email, name);
    const { accounts, activeAccountId } = accountsStore().getState();
    if (added === null) {
      expect(accounts).toEqual(before);
      expect(view.querySelector("form")).not.toBeNull();
      return;
    }
    const account = accounts.at(-1);
    expect(account).toMatchObject({ email: "sanne@example.com", displayName: added });
    // The first colour no account uses yet; the new account is the one shown.
    expect(account?.color).not.toBe(before[0]?.color);
    expect(activeAccountId).toBe(account?.id);
    expect(view.querySelector("[role=menu], [role=dialog]")).toBeNull();
    expect(view.querySelector(".account-menu__name")?.textContent).toBe("sanne@example.com");
  });

  it("switches between the accounts and removes one while more than one is left", () => {
    inAct(() => useSessionStore.setState({ status: "guest", demo: true, user: null }));
    const view = render(<AccountMenu />);
    addDemoAccount(view, "sanne@example.com", "");
    const [first] = accountsStore().getState().accounts;

    click(view.querySelector(".account-menu__button"));
    const rows = [...view.querySelectorAll("[role=menuitemradio]")];
    expect(rows.map((r) => r.getAttribute("aria-checked"))).toEqual(["false", "true"]);
    click(rows[0] ?? null);
    expect(accountsStore().getState().activeAccountId).toBe(first?.id);
    expect(view.querySelector("[role=menu]")).toBeNull();

    click(view.querySelector(".account-menu__button"));
    click(view.querySelector(`[aria-label="Verwijder account sanne@example.com"]`));
    expect(
      accountsStore()
        .getState()
        .accounts.map((a) => a.email),
    ).toEqual([first?.email]);
    expect(view.querySelector(".account-menu__remove")).toBeNull();
  });
});
