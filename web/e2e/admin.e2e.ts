// The administration console and the AI cost screen in Chromium, against a local service of their
// own, whose first account is its operator: an operator lists, searches, grants, withdraws and
// deletes; a normal user is shown only what the service allows; /aikosten shows the assistant's
// logged requests.

import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { resultsDir } from "./globalSetup";
import { openApp, requestsTo, saveScreenshot } from "./harness";
import { defaultServiceBinary, type LocalService, startLocalService } from "./localService";
import {
  api,
  connectMailbox,
  importDone,
  newUser,
  PASSWORD,
  targetService,
} from "./serviceAccounts";

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");
let service: LocalService;
let operator: { email: string; token: string };

beforeAll(async () => {
  service = await startLocalService({
    binary: defaultServiceBinary(webDir),
    webRoot: join(webDir, "dist"),
    logFile: join(resultsDir, "localservice-admin.log"),
    extraArgs: ["--password-hash", "fast", "--sync-seconds", "1"],
  });
  targetService(service.url);
  // The first account of a fresh service is its operator.
  operator = await newUser("beheer");
}, 60_000);

afterAll(async () => {
  targetService(null);
  await service?.stop();
});

async function signInToConsole(email: string): Promise<Page> {
  const { page } = await openApp("/admin", { baseURL: service.url });
  await page.getByRole("heading", { name: "Tarvel Admin" }).waitFor();
  await page.getByLabel("E-mail").fill(email);
  await page.getByLabel("Wachtwoord").fill(PASSWORD);
  await page.getByRole("button", { name: "Inloggen" }).click();
  await page.getByRole("navigation", { name: "Beheer" }).waitFor();
  return page;
}

const row = (page: Page, email: string) =>
  page.getByRole("row").filter({ has: page.getByText(email, { exact: true }) });

async function canAdminister(token: string): Promise<number> {
  return (await api("/admin/users", {}, token)).status;
}

describe("the administration console", () => {
  it("lets an operator search, grant, withdraw and delete with confirmation", async () => {
    const colleague = await newUser("collega");
    const leaving = await newUser("vertrekt");
    const page = await signInToConsole(operator.email);
    await page.getByRole("button", { name: "Gebruikers" }).click();
    await row(page, leaving.email).waitFor();
    await saveScreenshot(page, "admin-users");

    // Typing quickly asks once, after the pause.
    const app = { requests: [] as string[] };
    page.on("request", (r) => {
      if (new URL(r.url()).pathname === "/api/admin/users") app.requests.push(r.url());
    });
    await page
      .getByRole("searchbox", { name: "Zoek op e-mail of naam…" })
      .pressSequentially("collega", {
        delay: 30,
      });
    await expect.poll(() => page.getByRole("row").count()).toBe(2);
    await row(page, colleague.email).waitFor();
    expect(app.requests).toHaveLength(1);
    expect(new URL(app.requests[0] ?? "").searchParams.get("q")).toBe("collega");

    // Granting asks first; cancelling changes nothing.
    const toggle = row(page, colleague.email).getByRole("button", { name: "maak admin" });
    await toggle.click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Annuleren" }).click();
    expect(await canAdminister(colleague.token)).toBe(404);
    await toggle.click();
    await expect(page.getByRole("alertdialog").textContent()).resolves.toContain(colleague.email);
    await page.getByRole("button", { name: "Toegang geven" }).click();
    await row(page, colleague.email).getByRole("button", { name: "✓ admin" }).waitFor();
    expect(await canAdminister(colleague.token)).toBe(200);

    await row(page, colleague.email).getByRole("button", { name: "✓ admin" }).click();
    await expect(page.getByRole("alertdialog").textContent()).resolves.toContain(
      `Admin-toegang van "${colleague.email}" intrekken?`,
    );
    await page.getByRole("button", { name: "Intrekken" }).click();
    await row(page, colleague.email).getByRole("button", { name: "maak admin" }).waitFor();
    expect(await canAdminister(colleague.token)).toBe(404);

    // Deleting needs the address typed.
    const search = page.getByRole("searchbox", { name: "Zoek op e-mail of naam…" });
    await search.fill("");
    await row(page, leaving.email).getByRole("button", { name: "Verwijder" }).click();
    const dialog = page.getByRole("alertdialog");
    const confirm = dialog.getByRole("button", { name: "Verwijderen" });
    await expect(confirm.isDisabled()).resolves.toBe(true);
    await dialog.getByLabel("Typ het e-mailadres om te bevestigen").fill("iemand@anders.nl");
    await expect(confirm.isDisabled()).resolves.toBe(true);
    await dialog.getByLabel("Typ het e-mailadres om te bevestigen").fill(leaving.email);
    await confirm.click();
    await expect.poll(() => row(page, leaving.email).count()).toBe(0);
    expect((await api("/users/me", {}, leaving.token)).status).toBe(401);
    await row(page, colleague.email).waitFor();

    await page.getByRole("button", { name: "Uitloggen" }).click();
    await page.getByRole("heading", { name: "Tarvel Admin" }).waitFor();
  });

  it("shows a normal user only that there is no access", async () => {
    const plain = await newUser("gewoon");
    const page = await signInToConsole(plain.email);
    await page.getByRole("alert").filter({ hasText: "Niet gevonden" }).waitFor();
    await page.getByRole("button", { name: "Gebruikers" }).click();
    await page.getByRole("heading", { name: "Geen toegang" }).waitFor();
    await expect(page.getByRole("table").count()).resolves.toBe(0);
    await expect(page.getByText(operator.email).count()).resolves.toBe(0);
  });
});

describe("the AI cost screen", () => {
  it("shows the kinds and totals of the assistant's requests", async () => {
    const connectionId = await connectMailbox(operator.token, "gmail", 0);
    expect(connectionId).not.toBe("");
    await importDone(operator.token);
    for (const kind of ["summary", "summary", "instant-replies"]) {
      const asked = await api(
        "/ai/messages",
        {
          method: "POST",
          body: JSON.stringify({
            model: "gpt-4o-mini",
            kind,
            max_tokens: 320,
            system: "You summarize email threads.",
            messages: [
              { role: "user", content: "Subject: Offerte\n\n[1] Anna (09:00)\nGraag een reactie." },
            ],
          }),
        },
        operator.token,
      );
      expect(asked.status).toBe(200);
    }

    const app = await openApp("/aikosten", {
      baseURL: service.url,
      localStorage: { tarvel_session_token: operator.token, tarvel_welcomed: "1" },
    });
    const { page } = app;
    const screen = page.getByRole("region", { name: "AI-kosten" });
    await screen.getByRole("group", { name: "Requests" }).getByText("3", { exact: true }).waitFor();
    const features = screen.getByRole("region", { name: "Per feature" });
    await features.getByRole("cell", { name: "summary", exact: true }).waitFor();
    await features.getByRole("cell", { name: "instant-replies", exact: true }).waitFor();
    await screen.getByRole("heading", { name: "Recente requests (laatste 3)" }).waitFor();
    await expect(
      screen.getByRole("group", { name: "Gemiddeld / request" }).textContent(),
    ).resolves.toMatch(/\$0\.\d{4}$/);
    expect(page.url()).toBe(`${service.url}/aikosten`);
    await saveScreenshot(page, "aikosten");

    // Another period asks again, together.
    await screen.getByRole("button", { name: "7d" }).click();
    await expect.poll(() => requestsTo(app, "/api/admin/ai-costs/summary").length).toBe(2);
    expect(
      new URL(requestsTo(app, "/api/admin/ai-costs/summary")[1]?.url() ?? "").searchParams.get(
        "days",
      ),
    ).toBe("7");
  });

  it("tells a normal user it does not exist", async () => {
    const plain = await newUser("geenbeheer");
    await connectMailbox(plain.token, "gmail", 0);
    await importDone(plain.token);
    const { page } = await openApp("/aikosten", {
      baseURL: service.url,
      localStorage: { tarvel_session_token: plain.token, tarvel_welcomed: "1" },
    });
    await page
      .getByRole("region", { name: "AI-kosten" })
      .getByRole("alert")
      .getByText("Niet gevonden")
      .waitFor();
  });
});
