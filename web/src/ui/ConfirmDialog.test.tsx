// @vitest-environment jsdom
// The confirmation as a user meets it: where focus goes, what the keys and buttons answer.

import { act, useEffect } from "react";
import { afterEach, describe, expect, it } from "vitest";

import { type ConfirmOptions, useConfirm } from "./ConfirmDialog";
import { cleanup, click, render } from "./renderForTest";

type Ask = (options: ConfirmOptions) => Promise<boolean>;
let ask: Ask = () => Promise.resolve(false);
const keepAsk = (confirm: Ask) => {
  ask = confirm;
};

function Asker() {
  const { confirm, dialog } = useConfirm();
  useEffect(() => keepAsk(confirm), [confirm]);
  return (
    <>
      <button type="button" id="trigger">
        Weg
      </button>
      {dialog}
    </>
  );
}

function open(root: HTMLElement): Promise<boolean> {
  (root.querySelector("#trigger") as HTMLElement).focus();
  let answer!: Promise<boolean>;
  act(() => {
    answer = ask({ message: "Mailbox loskoppelen?", confirmLabel: "Loskoppelen" });
  });
  return answer;
}

function press(key: string) {
  act(() => {
    document.activeElement?.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
  });
}

afterEach(cleanup);

describe("useConfirm", () => {
  it("opens on the safe answer and gives focus back when it closes", async () => {
    const root = render(<Asker />);
    const answer = open(root);
    const dialog = root.querySelector('[role="alertdialog"]');
    expect(dialog?.getAttribute("aria-modal")).toBe("true");
    expect(dialog?.textContent).toContain("Mailbox loskoppelen?");
    expect(document.activeElement?.textContent).toBe("Annuleren");

    press("Escape");

    await expect(answer).resolves.toBe(false);
    expect(root.querySelector('[role="alertdialog"]')).toBeNull();
    expect(document.activeElement?.id).toBe("trigger");
  });

  it.each<[string, (root: HTMLElement) => void, boolean]>([
    ["Enter", () => press("Enter"), true],
    [
      "the confirming button",
      (root) => click(root.querySelectorAll("[role=alertdialog] button")[1] ?? null),
      true,
    ],
    ["the safe button", (root) => click(root.querySelector("[role=alertdialog] button")), false],
  ])("answers %s with %s", async (_case, act_, expected) => {
    const root = render(<Asker />);
    const answer = open(root);
    act_(root);
    await expect(answer).resolves.toBe(expected);
  });

  it("keeps Tab inside the dialog", () => {
    const root = render(<Asker />);
    void open(root);
    const [safe, confirm] = root.querySelectorAll<HTMLElement>("[role=alertdialog] button");
    confirm?.focus();
    press("Tab");
    expect(document.activeElement).toBe(safe);
  });
});
