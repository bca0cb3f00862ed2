// The mail lists against the real local service: a demo guest sees the demo mailbox, a signed-in
// user the sample mailbox of a connected Gmail, and mail sent meanwhile appears without a reload.

import { describe, expect, it } from "vitest";

import { openApp, saveScreenshot, serviceUrl } from "./harness";

async function api<T>(path: string, token: string, init: RequestInit = {}): Promise<T> {
  const response = await fetch(`${serviceUrl()}/api${path}`, {
    ...init,
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
  });
  if (!response.ok) throw new Error(`${path}: HTTP ${response.status} ${await response.text()}`);
  return (await response.json()) as T;
}

interface Thread {
  id: string;
  subject: string;
  mailIds: string[];
}

describe("mail lists", () => {
  it("shows the demo mailbox to a guest", async () => {
    const { page } = await openApp("/?demo=1");
    const rows = page
      .getByRole("region", { name: "Gesprekken" })
      .locator(".thread-row:not(.thread-row--placeholder)");
    await rows.first().waitFor();
    expect(await rows.count()).toBeGreaterThan(5);
    await saveScreenshot(page, "mail-demo-list");
  });

  it("shows a connected mailbox and mail that arrives on the stream", async () => {
    const email = `lijst-${Date.now()}@example.nl`;
    const { token } = await fetch(`${serviceUrl()}/api/users/register`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email, password: "geheim-wachtwoord", displayName: "Lotte" }),
    }).then((r) => r.json() as Promise<{ token: string }>);
    const { page } = await openApp("/", {
      localStorage: { tarvel_session_token: token, tarvel_welcomed: "1" },
    });
    await page.getByRole("button", { name: /^Gmail/ }).click();
    await page.getByRole("button", { name: /^6 maanden/ }).click();
    await page.getByRole("button", { name: "Doorgaan" }).click();
    await page.getByRole("navigation", { name: "Navigatie" }).waitFor({ timeout: 60_000 });
    await page
      .locator(".overlay-backdrop")
      .first()
      .waitFor({ state: "detached", timeout: 120_000 });

    const list = page.getByRole("region", { name: "Gesprekken" });
    await list
      .locator(".thread-row:not(.thread-row--placeholder)")
      .first()
      .waitFor({ timeout: 30_000 });

    // A reply sent from elsewhere (another window) lands in an inbox thread and is announced.
    const { items } = await api<{ items: { id: string }[] }>("/auth/connections", token);
    const connectionId = items[0]!.id;
    const inbox = await api<Thread[]>(
      `/mail/threads?provider=gmail&folder=inbox&limit=5&connectionId=${encodeURIComponent(connectionId)}`,
      token,
    );
    const marker = `Antwoord ${Date.now()}`;
    await api(`/mail/send?provider=gmail&connectionId=${encodeURIComponent(connectionId)}`, token, {
      method: "POST",
      body: JSON.stringify({
        to: [{ email: "iemand@example.nl", name: "Iemand" }],
        cc: [],
        bcc: [],
        subject: `Re: ${inbox[0]!.subject}`,
        bodyHtml: `<p>${marker}</p>`,
        bodyText: marker,
        inReplyToMailId: inbox[0]!.mailIds.at(-1),
        mode: "now",
        scheduledAt: null,
        attachments: [],
      }),
    });
    await list.getByText(marker).waitFor({ timeout: 15_000 });
    await saveScreenshot(page, "mail-sample-list");
  }, 180_000);
});
