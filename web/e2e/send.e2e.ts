// Sending against the real local service. The send flow itself runs here in Node with the
// interface's own modules and real HTTP (write, send, undo, send again; a refused send kept and
// retried); the browser part checks what a restart does with mails that were waiting to go out.
import "fake-indexeddb/auto";

import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";

import { sendComposed } from "../src/compose/send";
import type { ComposedMail } from "../src/compose/types";
import { initEngineForTests } from "../src/engine/testing";
import { draftRepo } from "../src/mail/stores/drafts";
import { setSessionToken } from "../src/service/sessionToken";
import { useSessionStore } from "../src/session";
import { accountsStore } from "../src/settings";
import { runToastAction, useToastStore } from "../src/toast/ToastStore";
import { openApp, saveScreenshot, serviceUrl } from "./harness";
import { defaultServiceBinary, type LocalService, startLocalService } from "./localService";
import { memoryStorage } from "./memoryStorage";
import { api, connectedAccount, importDone, targetService } from "./serviceAccounts";

interface Account {
  email: string;
  token: string;
  connectionId: string;
}

interface SentMail {
  id: string;
  subject: string;
  attachments: { id: string }[];
}

async function sentMails(account: Account, subject: string): Promise<SentMail[]> {
  const threads = (await (
    await api(`/mail/threads?provider=gmail&folder=sent&limit=100`, {}, account.token)
  ).json()) as { id: string; subject: string }[];
  const out: SentMail[] = [];
  for (const thread of threads.filter((t) => t.subject === subject)) {
    const full = (await (
      await api(`/mail/threads/${encodeURIComponent(thread.id)}`, {}, account.token)
    ).json()) as { messages: (SentMail & { labels: string[] })[] };
    out.push(...full.messages.filter((m) => m.labels.includes("SENT")));
  }
  return out;
}

class QuietStream {
  readyState = 1;
  onerror = null;
  addEventListener(): void {}
  close(): void {}
}

function signIn(account: Account, base: string): void {
  vi.stubEnv("VITE_TARVEL_SERVICE_URL", `${base}/api`);
  setSessionToken(account.token);
  useSessionStore.setState({
    status: "authenticated",
    user: { email: account.email },
    connections: [{ id: account.connectionId, provider: "gmail", email: account.email }],
    connectionsLoaded: true,
  });
  accountsStore()
    .getState()
    .replaceAccounts({
      accounts: [
        {
          id: "acc-0",
          email: account.email,
          displayName: "Ria",
          color: "#14b8a6",
          providerType: "gmail",
          providerConnectionId: account.connectionId,
        },
      ],
      activeAccountId: "acc-0",
    });
}

const FILE = Buffer.from(Array.from({ length: 70_000 }, (_, i) => (i * 31 + (i >> 8)) & 0xff));

function composed(subject: string): ComposedMail {
  return {
    composer: "modal",
    mode: "new",
    to: [{ email: "ontvanger@example.nl" }],
    cc: [],
    bcc: [],
    subject,
    bodyText: "Hallo,\n\nDe cijfers staan in de bijlage.",
    attachments: [
      {
        id: "f1",
        filename: "cijfers.bin",
        mimeType: "application/octet-stream",
        sizeBytes: FILE.length,
        isInline: false,
        dataUrl: `data:application/octet-stream;base64,${FILE.toString("base64")}`,
      },
    ],
    threadMessages: [],
    followUp: "default",
  };
}

const toastLabelled = (label: string) =>
  useToastStore
    .getState()
    .toasts.find((t) => t.undo && (t.actionLabel ?? "Ongedaan maken") === label);
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe("the send flow against the service", () => {
  beforeAll(async () => {
    await initEngineForTests();
    vi.stubGlobal("localStorage", memoryStorage());
    vi.stubGlobal("EventSource", QuietStream);
  });

  afterAll(() => {
    vi.unstubAllEnvs();
    vi.unstubAllGlobals();
  });

  it("write, send, undo, send again: one mail in Sent with its file byte-exact", async () => {
    const account = await connectedAccount();
    signIn(account, serviceUrl());
    const subject = `Cijfers ${Date.now()}`;

    expect(await sendComposed(composed(subject), { close: () => undefined })).toBe("queued");
    await sleep(1000);
    runToastAction(toastLabelled("Ongedaan maken")!);
    await sleep(6000);
    expect(await sentMails(account, subject)).toEqual([]);

    expect(await sendComposed(composed(subject), { close: () => undefined })).toBe("queued");
    await expect.poll(() => sentMails(account, subject), { timeout: 15_000 }).toHaveLength(1);
    const [mail] = await sentMails(account, subject);
    const file = await api(
      `/mail/messages/${encodeURIComponent(mail!.id)}/attachments/${mail!.attachments[0]!.id}/file`,
      {},
      account.token,
    );
    expect(Buffer.from(await file.arrayBuffer()).equals(FILE)).toBe(true);
    await sleep(500);
    expect(draftRepo.list()).toEqual([]);
  });

  describe("a service that refuses the first send", () => {
    let failing: LocalService;

    beforeAll(async () => {
      failing = await startLocalService({
        binary: defaultServiceBinary(new URL("..", import.meta.url).pathname),
        webRoot: new URL("../dist", import.meta.url).pathname,
        logFile: "/dev/null",
        extraArgs: ["--password-hash", "fast", "--send-failures", "1"],
      });
      targetService(failing.url);
    });

    afterAll(async () => {
      targetService(null);
      await failing.stop();
    });

    it("keeps the mail as a draft, says so, and a retry sends it once and removes the draft", async () => {
      const account = await connectedAccount();
      signIn(account, failing.url);
      const subject = `Weigering ${Date.now()}`;
      await sendComposed(composed(subject), { close: () => undefined });
      await expect.poll(() => toastLabelled("Probeer opnieuw"), { timeout: 15_000 }).toBeDefined();
      const notice = toastLabelled("Probeer opnieuw")!.message;
      expect(notice).toMatch(/^Verzenden mislukt: .*nam het bericht niet aan/);
      expect(notice).toMatch(/ Concept staat in Concepten — niets verloren\.$/);
      expect(draftRepo.list()).toMatchObject([{ subject, status: "editing" }]);
      expect(await sentMails(account, subject)).toEqual([]);

      runToastAction(toastLabelled("Probeer opnieuw")!);
      await expect.poll(() => sentMails(account, subject), { timeout: 15_000 }).toHaveLength(1);
      await expect.poll(() => draftRepo.list()).toEqual([]);
    });
  });
});

describe("mails waiting to go out when the program ended", () => {
  function waitingDraft(subject: string, sendAt: number) {
    const at = new Date(sendAt).toISOString();
    const message = {
      to: [{ email: "ontvanger@example.nl" }],
      cc: [],
      bcc: [],
      subject,
      bodyText: "Tot morgen.",
      bodyHtml: "<p>Tot morgen.</p>",
      attachments: [],
    };
    return {
      id: `wacht-${sendAt}`,
      accountId: "acc-0",
      inReplyToMailId: null,
      to: message.to,
      cc: [],
      bcc: [],
      subject,
      bodyHtml: "<p>Tot morgen.</p>",
      bodyText: "Tot morgen.",
      attachments: [],
      source: "user",
      aiMetadata: null,
      scheduledAt: at,
      lastSavedAt: at,
      status: "scheduled",
      pendingSend: {
        message,
        sendAt,
        kind: "later",
        composed: { ...composed(subject), attachments: [], bodyText: "Tot morgen." },
        attachmentsKept: true,
      },
    };
  }

  async function openWith(account: Account, draft: object) {
    return openApp("/", {
      localStorage: {
        tarvel_session_token: account.token,
        tarvel_welcomed: "1",
        "tarvel-data-owner": account.email.toLowerCase(),
        "tarvel-drafts-v1": JSON.stringify([draft]),
      },
    });
  }

  it("one whose time passed is offered, not sent, and goes once the user says so", async () => {
    const account = await connectedAccount();
    const subject = `Gemist ${Date.now()}`;
    const app = await openWith(account, waitingDraft(subject, Date.now() - 3_600_000));
    const toasts = app.page.locator(".toast");
    const sendNow = toasts.getByRole("button", { name: "Nu verzenden" });
    await sendNow.waitFor();
    await expect(toasts.getByRole("button", { name: "Bewerken" }).count()).resolves.toBe(1);
    await expect(toasts.filter({ hasText: "Tarvel was toen gesloten" }).count()).resolves.toBe(1);
    await sleep(2000);
    expect(await sentMails(account, subject)).toEqual([]);

    await sendNow.click();
    await expect.poll(() => sentMails(account, subject), { timeout: 15_000 }).toHaveLength(1);
  });

  it("one whose time is still ahead goes out once, at its time", async () => {
    const account = await connectedAccount();
    const subject = `Straks ${Date.now()}`;
    const sendAt = Date.now() + 8000;
    await openWith(account, waitingDraft(subject, sendAt));
    await sleep(Math.max(0, sendAt - Date.now() - 1500));
    expect(await sentMails(account, subject)).toEqual([]);
    await expect.poll(() => sentMails(account, subject), { timeout: 15_000 }).toHaveLength(1);
    await sleep(2000);
    expect(await sentMails(account, subject)).toHaveLength(1);
  });
});

describe("planning a mail", () => {
  it("Plan in, then a reload: the mail goes out once, at its time", async () => {
    const account = await connectedAccount();
    const subject = `Gepland ${Date.now()}`;
    await importDone(account.token);
    const { page } = await openApp("/", {
      localStorage: { tarvel_session_token: account.token, tarvel_welcomed: "1" },
    });
    page.setDefaultTimeout(15_000);
    await page.getByRole("button", { name: /^Concepten/ }).waitFor();
    await page.locator("body").press("c");
    const dialog = page.getByRole("dialog", { name: "Nieuwe mail" });
    await dialog.getByRole("combobox", { name: "Aan" }).fill("ontvanger@example.nl");
    await dialog.getByRole("textbox", { name: "Onderwerp" }).fill(subject);
    await dialog.getByRole("textbox", { name: "Berichttekst" }).fill("Tot straks.");

    await dialog.getByRole("button", { name: "Later verzenden" }).click();
    const menu = page.getByRole("menu", { name: "Later verzenden" });
    expect(await menu.getByRole("menuitemradio").count()).toBeGreaterThanOrEqual(3);
    let sendAt = Date.now() + 25_000;
    // A whole minute reads back without its seconds, which the field would not echo.
    if (new Date(sendAt).getSeconds() === 0) sendAt += 1000;
    const local = await page.evaluate((ms) => {
      const d = new Date(ms);
      const two = (n: number) => String(n).padStart(2, "0");
      return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
    }, sendAt);
    await menu.getByLabel("Kies datum en tijd").fill(local);
    await menu.getByRole("button", { name: "Instellen" }).click();
    await dialog.getByRole("button", { name: "Plan in", exact: true }).click();
    await page.getByText(/^Wordt verzonden rond .* — Ongedaan om te annuleren\.$/).waitFor();
    await saveScreenshot(page, "send-planned");

    // A restart before its time: it waits, is listed with its moment, and goes out once.
    await page.reload();
    await page.waitForSelector('html[data-engine="ready"]');
    await page.getByRole("button", { name: /^Concepten/ }).click();
    const planned = page.getByRole("region", { name: "Gepland" });
    await planned.getByText(subject).waitFor();
    expect(await planned.getByRole("button", { name: "Bewerken" }).count()).toBe(1);
    await sleep(Math.max(0, sendAt - Date.now() - 3000));
    expect(await sentMails(account, subject)).toEqual([]);
    await expect.poll(() => sentMails(account, subject), { timeout: 20_000 }).toHaveLength(1);
    await planned.waitFor({ state: "detached" });
    await sleep(2000);
    expect(await sentMails(account, subject)).toHaveLength(1);
  }, 120_000);
});
