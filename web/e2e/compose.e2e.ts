// Writing mail in Chromium against the local service: the compose dialog with recipient
// autocomplete over the contacts, an image pasted into the text, and Escape keeping what was typed.

import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { openApp, saveScreenshot } from "./harness";
import { connectedAccount, importDone, sendMail } from "./serviceAccounts";

const rows = (page: Page) => page.getByRole("region", { name: "Gesprekken" }).getByRole("listitem");
const PERSON = "marieke.jansen@klant.example";

// A 1×1 PNG, as a screenshot on the clipboard would arrive.
const PNG =
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

async function pasteImage(field: Locator, name: string): Promise<void> {
  await field.evaluate(
    (area, [png, filename]) => {
      const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
      const data = new DataTransfer();
      data.items.add(new File([bytes], filename, { type: "image/png" }));
      area.dispatchEvent(
        new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }),
      );
    },
    [PNG, name] as const,
  );
}

describe("writing mail", () => {
  it("writes in the dialog: autocomplete, a pasted image, Escape keeps the text", async () => {
    // Someone the user wrote to before: the contacts learn the people of the sent mail.
    const account = await connectedAccount(0);
    await importDone(account.token);
    const subject = `Offerte ${Date.now()}`;
    await sendMail(account, { subject, bodyHtml: "<p>Hoi</p>", bodyText: "Hoi", to: PERSON });
    const { page, errors } = await openApp("/?view=sent", {
      localStorage: { tarvel_session_token: account.token, tarvel_welcomed: "1" },
    });
    page.setDefaultTimeout(10_000);
    await rows(page).filter({ hasText: subject }).waitFor();

    await page.keyboard.press("c");
    const modal = page.getByRole("dialog", { name: "Nieuwe mail" });
    await modal.waitFor();
    const to = modal.getByRole("combobox", { name: "Aan" });
    await expect.poll(() => to.evaluate((el) => el === document.activeElement)).toBe(true);
    await to.pressSequentially("marieke");
    await expect
      .poll(() => modal.getByRole("option", { selected: true }).textContent())
      .toContain(PERSON);
    await to.press("Tab");
    await expect.poll(() => to.inputValue()).toBe(`${PERSON}, `);

    await modal.getByRole("textbox", { name: "Onderwerp" }).fill("Planning");
    const body = modal.getByRole("textbox", { name: "Berichttekst" });
    await body.fill("Zie de schermafbeelding:");
    await pasteImage(body, "scherm.png");
    await expect
      .poll(() => body.inputValue())
      .toMatch(/^Zie de schermafbeelding:\n!\[scherm\.png\]\(cid:inline-\d+-[0-9a-z]{8}@tarvel\)$/);
    await modal.getByRole("list", { name: "In de tekst" }).getByText("scherm.png").waitFor();
    await saveScreenshot(page, "compose-modal");

    // Escape closes the dialog and keeps everything as a draft.
    await body.press("Escape");
    await modal.waitFor({ state: "detached" });
    await page.getByText("Opgeslagen in Concepten").waitFor();
    const stored = await page.evaluate(() => localStorage.getItem("tarvel-drafts-v1") ?? "");
    expect(stored).toContain("Zie de schermafbeelding:");
    expect(stored).toContain(PERSON);
    expect(stored).toContain("Planning");
    expect(errors).toEqual([]);
  });
});
