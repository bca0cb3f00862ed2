// Drafts and unfinished replies in Chromium against the local service: a draft the mailbox holds
// opens from Concepten with all its fields and its server copy goes once it is sent; a failed load
// says so; a reply left open when the user moves to another thread is there again on return.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { openApp, realErrors, saveScreenshot } from "./harness";
import { api, connectedAccount, importDone } from "./serviceAccounts";

const rows = (page: Page) =>
  page.getByRole("region", { name: "Gesprekken" }).locator("li[data-thread-id]");

interface ServiceThread {
  id: string;
  subject: string;
}

interface ServiceMessage {
  to: { email: string }[];
  cc: { email: string }[];
  subject: string;
  bodyText: string;
}

async function folder(token: string, name: string): Promise<ServiceThread[]> {
  const response = await api(`/mail/threads?provider=gmail&folder=${name}&limit=100`, {}, token);
  return (await response.json()) as ServiceThread[];
}

async function messagesOf(token: string, threadId: string): Promise<ServiceMessage[]> {
  const response = await api(`/mail/threads/${encodeURIComponent(threadId)}`, {}, token);
  return ((await response.json()) as { messages: ServiceMessage[] }).messages;
}

async function signedIn(path: string) {
  const account = await connectedAccount(1);
  await importDone(account.token);
  const app = await openApp(path, {
    localStorage: { tarvel_session_token: account.token, tarvel_welcomed: "1" },
  });
  app.page.setDefaultTimeout(15_000);
  return { account, ...app };
}

describe("drafts held by the mailbox", () => {
  it("opens from Concepten with every field, and the server copy goes once it is sent", async () => {
    const { account, page, errors } = await signedIn("/?view=drafts");
    const [held] = await folder(account.token, "drafts");
    expect(held).toBeDefined();
    const [draft] = await messagesOf(account.token, held!.id);

    await rows(page).filter({ hasText: held!.subject }).getByRole("button").first().click();
    const dialog = page.getByRole("dialog", { name: "Nieuwe mail" });
    await dialog.waitFor();
    const to = dialog.getByRole("combobox", { name: "Aan" });
    await expect.poll(() => to.inputValue()).toBe(draft!.to.map((p) => p.email).join(", "));
    expect(await dialog.getByRole("combobox", { name: "Cc" }).inputValue()).toBe(
      draft!.cc.map((p) => p.email).join(", "),
    );
    expect(await dialog.getByRole("textbox", { name: "Onderwerp" }).inputValue()).toBe(
      draft!.subject,
    );
    const body = dialog.getByRole("textbox", { name: "Berichttekst" });
    expect(await body.inputValue()).toBe(draft!.bodyText);
    await saveScreenshot(page, "drafts-provider-open");

    // The reading pane offers the same for the selected draft.
    await dialog.getByRole("button", { name: "Sluiten (Esc)" }).click();
    await dialog.waitFor({ state: "detached" });
    const edit = page.getByRole("region", { name: "Gesprek" }).getByRole("button", {
      name: "Bewerk concept",
    });
    await edit.click();
    await dialog.waitFor();

    await body.fill(`${draft!.bodyText}\n\nNu wel af.`);
    await dialog.getByRole("button", { name: "Verstuur" }).click();
    await page.getByText("Verzonden", { exact: true }).waitFor({ timeout: 20_000 });
    await expect
      .poll(async () => (await folder(account.token, "drafts")).map((t) => t.id), {
        timeout: 10_000,
      })
      .not.toContain(held!.id);
    expect((await folder(account.token, "trash")).map((t) => t.id)).toContain(held!.id);
    expect(realErrors(errors).filter((e) => !/status of 40[14]/.test(e))).toEqual([]);
  }, 120_000);

  it("says so when the draft cannot be loaded, and opens nothing", async () => {
    const { account, page } = await signedIn("/?view=drafts");
    const [held] = await folder(account.token, "drafts");
    await rows(page).filter({ hasText: held!.subject }).first().waitFor();
    // The thread's own address fails from now on; the list was loaded before.
    await page.route(
      (url) =>
        url.pathname.includes("/mail/threads/") &&
        decodeURIComponent(url.pathname).includes(held!.id),
      (route) => route.fulfill({ status: 503, body: "{}" }),
    );
    await rows(page).filter({ hasText: held!.subject }).getByRole("button").first().press("Enter");
    await page.getByText("Concept laden mislukt — probeer opnieuw.").waitFor();
    expect(await page.getByRole("dialog", { name: "Nieuwe mail" }).count()).toBe(0);
  }, 90_000);
});

describe("a reply left open", () => {
  it("is kept when the user moves to another thread and is there again on return", async () => {
    const { page } = await signedIn("/");
    await rows(page).nth(1).waitFor();
    const row = async (n: number) => {
      const id = await rows(page).nth(n).getAttribute("data-thread-id");
      return page.locator(`li[data-thread-id="${id}"]`).getByRole("button").first();
    };
    const first = await row(0);
    const second = await row(1);
    await first.click();
    const pane = page.getByRole("region", { name: "Gesprek" });
    await pane.locator("article.message").first().waitFor();
    await page.locator("body").press("r");
    const composer = pane.locator(".inline-composer");
    const body = composer.getByRole("textbox", { name: /^Antwoordtekst/ });
    const text = `Ik kom er morgen op terug ${Date.now()}`;
    await body.fill(text);

    await second.click();
    await expect.poll(() => composer.count()).toBe(0);
    await page.getByText("Opgeslagen in Concepten").first().waitFor();

    await first.click();
    await expect.poll(() => body.inputValue()).toContain(text);
    await saveScreenshot(page, "drafts-reply-back");

    // "Toon mail" shows the mail answered above the reply, "Verberg mail" hides it again.
    await composer.getByRole("button", { name: "Toon mail" }).click();
    const original = composer.getByRole("region", { name: "Originele mail" });
    await original.waitFor();
    await composer.getByRole("button", { name: "Verberg mail" }).click();
    await original.waitFor({ state: "detached" });
  }, 90_000);
});
