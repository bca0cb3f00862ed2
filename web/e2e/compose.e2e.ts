// Writing mail in Chromium against the local service: the compose dialog with recipient
// autocomplete over the contacts, an image pasted into the text, and Escape keeping what was typed.

import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { openApp, realErrors, saveScreenshot } from "./harness";
import { api, connectedAccount, importDone, sendMail } from "./serviceAccounts";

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

    // The draft opens again from Concepten with everything in it: the row opens it at once.
    await page.getByRole("button", { name: /^Concepten/ }).click();
    await rows(page).filter({ hasText: "Planning" }).getByRole("button").first().click();
    const reopened = page.getByRole("dialog", { name: "Nieuwe mail" });
    await expect
      .poll(() => reopened.getByRole("textbox", { name: "Berichttekst" }).inputValue())
      .toContain("Zie de schermafbeelding:");
    await expect
      .poll(() => reopened.getByRole("combobox", { name: "Aan" }).inputValue())
      .toContain(PERSON);
    expect(errors).toEqual([]);
  });
});

interface ServiceMessage {
  id: string;
  subject: string;
  bodyText: string;
  labels: string[];
  attachments: { id: string; filename: string }[];
}

/** The user's sent messages that carry `marker` in their text. */
async function sentWith(token: string, marker: string): Promise<ServiceMessage[]> {
  const threads = (await (
    await api("/mail/threads?provider=gmail&folder=sent&limit=100", {}, token)
  ).json()) as { id: string }[];
  const out: ServiceMessage[] = [];
  for (const thread of threads) {
    const full = (await (
      await api(`/mail/threads/${encodeURIComponent(thread.id)}`, {}, token)
    ).json()) as { messages: ServiceMessage[] };
    out.push(
      ...full.messages.filter((m) => m.labels.includes("SENT") && m.bodyText.includes(marker)),
    );
  }
  return out;
}

describe("replying and sending from the reading view", () => {
  it("replies with a file: undo sends nothing and reopens it, sending again gives one mail", async () => {
    const account = await connectedAccount(1);
    await importDone(account.token);
    const { page, errors } = await openApp("/", {
      localStorage: { tarvel_session_token: account.token, tarvel_welcomed: "1" },
    });
    page.setDefaultTimeout(15_000);
    await rows(page).first().getByRole("button").click();
    const pane = page.getByRole("region", { name: "Gesprek" });
    await pane.locator("article.message").first().waitFor();

    await page.locator("body").press("r");
    const composer = pane.locator(".inline-composer");
    await expect.poll(() => composer.getAttribute("data-mode")).toBe("reply");
    const marker = `Antwoord ${Date.now()}`;
    const body = composer.getByRole("textbox", { name: /^Antwoordtekst aan / });
    await body.fill(`${marker}\nGroet`);
    const file = Buffer.from(`offerte ${marker}\n`.repeat(64));
    await composer
      .locator('input[type="file"]')
      .first()
      .setInputFiles({ name: "offerte.txt", mimeType: "text/plain", buffer: file });
    await composer.getByText("offerte.txt").waitFor();

    // Undo within the window: nothing reaches the service and the reply comes back whole.
    await composer.getByRole("button", { name: "Verstuur" }).click();
    const notice = page.getByText(/Mail wordt verzonden over \d+s/);
    await notice.waitFor();
    await saveScreenshot(page, "compose-undo-window");
    await page.getByRole("button", { name: /^Ongedaan/ }).click();
    await expect.poll(() => composer.getAttribute("data-mode")).toBe("reply");
    await expect.poll(() => body.inputValue()).toContain(marker);
    await composer.getByText("offerte.txt").waitFor();
    await page.waitForTimeout(6_000);
    expect(await sentWith(account.token, marker)).toEqual([]);

    // Sent again and left alone: exactly one mail, its file byte-exact.
    await composer.getByRole("button", { name: "Verstuur" }).click();
    await page.getByText("Verzonden", { exact: true }).waitFor({ timeout: 20_000 });
    await expect
      .poll(async () => (await sentWith(account.token, marker)).length, { timeout: 10_000 })
      .toBe(1);
    const [sent] = await sentWith(account.token, marker);
    const attachment = sent!.attachments.find((a) => a.filename === "offerte.txt");
    expect(attachment).toBeDefined();
    const download = await api(
      `/mail/messages/${encodeURIComponent(sent!.id)}/attachments/${encodeURIComponent(attachment!.id)}/file`,
      {},
      account.token,
    );
    expect(Buffer.from(await download.arrayBuffer()).equals(file)).toBe(true);
    expect(realErrors(errors).filter((e) => !/status of 40[14]/.test(e))).toEqual([]);
  }, 120_000);
});
