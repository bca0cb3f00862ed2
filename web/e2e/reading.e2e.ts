// Reading a thread in Chromium against the local service: the demo's threads open in the reading
// pane, and a hostile mail is shown styled but powerless — no script runs, nothing is embedded,
// and links leave only through the opener. Replies start on the message they were asked for,
// unsubscribing says what really happened, and opening a thread marks its unread messages read.

import type { Frame, Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { openApp, saveScreenshot, serviceUrl } from "./harness";
import { api, connectedAccount, importDone, sendMail } from "./serviceAccounts";

const pane = (page: Page) => page.getByRole("region", { name: "Gesprek" });
const rows = (page: Page) => page.getByRole("region", { name: "Gesprekken" }).getByRole("listitem");

const HOSTILE = [
  "<style>p.kop { color: rgb(0, 128, 128); }</style>",
  '<p class="kop" style="font-weight: 700">Welkom</p>',
  "<script>window.parent.__pwned = 'script'</script>",
  '<img src="x" onerror="window.parent.__pwned = \'onerror\'">',
  '<iframe src="https://evil.example/"></iframe>',
  '<a id="www" href="www.example.nl/actie">actie</a>',
  '<a id="js" href="javascript:window.parent.__pwned=\'link\'">klik</a>',
  '<img src="https://t.example/o.gif" width="1" height="1">',
  '<meta http-equiv="refresh" content="0;url=https://evil.example/">',
  '<form action="https://evil.example/"><input name="q"><button id="send">Verstuur</button></form>',
  "<svg><script>window.parent.__pwned = 'svg'</script><circle r=\"4\"></circle></svg>",
  '<div id="bg" style="color: navy; background: url(https://click.tracker.example/bg.gif)">bg</div>',
  '<img id="set" srcset="javascript:alert(1) 1x" alt="set">',
  '<base href="https://nieuws.example.nl/archief/"><a id="editie" href="editie-12">editie</a>',
  "<iframe srcdoc=\"<script>parent.parent.__pwned='nested'</script>\"></iframe>",
  '<a id="deep" href="tarvel://auth?token=gestolen">inloggen</a>',
  "<style>html, body { height: 100% !important; }</style>",
  '<div class="vol" style="height: 100vh">vol</div><style>.vol { min-height: 90vh; }</style>',
].join("");

const signedIn = (token: string) => ({
  localStorage: { tarvel_session_token: token, tarvel_welcomed: "1" },
});

interface ServiceThread {
  id: string;
  subject: string;
  latestLabels?: string[];
  messages?: { id: string; status: string; from: { email: string } }[];
}

/** A folder's threads at the service, asked again while it throttles. */
async function threads(account: { token: string; connectionId: string }, folder = "inbox") {
  for (let attempt = 0; attempt < 10; attempt++) {
    const response = await api(
      `/mail/threads?provider=gmail&folder=${folder}&limit=500&connectionId=${account.connectionId}`,
      {},
      account.token,
    );
    if (response.status === 200) return (await response.json()) as ServiceThread[];
    await new Promise((done) => setTimeout(done, 1100));
  }
  throw new Error(`the service kept refusing the ${folder} list`);
}

async function threadAt(token: string, id: string): Promise<ServiceThread> {
  const response = await api(`/mail/threads/${encodeURIComponent(id)}`, {}, token);
  expect(response.status).toBe(200);
  return (await response.json()) as ServiceThread;
}

async function mailFrame(page: Page): Promise<Frame> {
  const element = await page.waitForSelector("iframe.message-frame");
  const frame = await element.contentFrame();
  if (!frame) throw new Error("no frame");
  await frame.waitForSelector("p.kop");
  return frame;
}

describe("reading a thread", () => {
  it("opens a demo thread in the reading pane, in both themes", async () => {
    for (const colorScheme of ["light", "dark"] as const) {
      const app = await openApp("/?demo=1", { colorScheme });
      await rows(app.page).first().getByRole("button").click();
      await pane(app.page).getByRole("heading").waitFor();
      await pane(app.page).locator("article.message").first().waitFor();
      await saveScreenshot(app.page, `reading-demo-${colorScheme}`);
    }
  });

  it("shows a hostile mail styled but powerless", async () => {
    const account = await connectedAccount(0);
    await importDone(account.token);
    const subject = `Vijandig ${Date.now()}`;
    await sendMail(account, { subject, bodyHtml: HOSTILE, bodyText: "Welkom" });
    const app = await openApp("/?view=sent", {
      localStorage: { tarvel_session_token: account.token, tarvel_welcomed: "1" },
    });
    const { page } = app;
    await rows(page).filter({ hasText: subject }).getByRole("button").click();
    const frame = await mailFrame(page);

    expect(await page.locator("iframe.message-frame").getAttribute("sandbox")).toBe(
      "allow-same-origin",
    );
    // The mail's own styles apply (through the CSSOM, under the interface's content policy).
    const heading = frame.locator("p.kop");
    await expect(heading.evaluate((el) => getComputedStyle(el).color)).resolves.toBe(
      "rgb(0, 128, 128)",
    );
    await expect(heading.evaluate((el) => getComputedStyle(el).fontWeight)).resolves.toBe("700");
    // Nothing ran, nothing is embedded, the pixel is gone and counted.
    expect(await frame.locator("script, iframe, [onerror]").count()).toBe(0);
    expect(await frame.locator('img[src*="t.example"]').count()).toBe(0);
    await pane(page).getByText("1 tracker geblokkeerd", { exact: false }).waitFor();
    expect(await frame.locator("#www").getAttribute("href")).toBe("https://www.example.nl/actie");
    const mail = frame.locator(".tarvel-mail");
    expect(await mail.locator("meta, base, svg script").count()).toBe(0);
    expect(await frame.locator("#bg").getAttribute("style")).toBe("color: navy;");
    expect(await frame.locator("#editie").getAttribute("href")).toBe(
      "https://nieuws.example.nl/archief/editie-12",
    );
    // A template that sizes itself to its frame does not grow it forever.
    const height = () => page.locator("iframe.message-frame").evaluate((el) => el.clientHeight);
    await page.waitForTimeout(500);
    const settled = await height();
    await page.waitForTimeout(1000);
    expect(await height()).toBe(settled);
    // Heights in vh follow the window, so the frame ends near one window high, not at its cap.
    const windowHeight = await page.evaluate(() => window.innerHeight);
    expect(settled).toBeLessThan(windowHeight * 3);

    // Neither a form nor an address of this program leaves the frame.
    await frame.locator("#send").click({ timeout: 5_000 });
    await frame.locator("#deep").click({ timeout: 5_000 });
    await page.waitForTimeout(300);
    expect(page.context().pages()).toHaveLength(1);
    expect(frame.url()).toBe("about:srcdoc");

    // A click on a script link goes nowhere; a web link leaves through a new tab, not the frame.
    await frame.locator("#js").click();
    // No network in the tests: the outside page is answered here.
    await page
      .context()
      .route("https://www.example.nl/**", (route) => route.fulfill({ body: "ok" }));
    const popup = page.context().waitForEvent("page", { timeout: 5_000 });
    await frame.locator("#www").click();
    const opened = await popup;
    await opened.waitForURL(/www\.example\.nl\/actie/);
    expect(frame.url()).toBe("about:srcdoc");
    await page.waitForTimeout(300);
    expect(await page.evaluate(() => (window as { __pwned?: string }).__pwned)).toBeUndefined();
    await saveScreenshot(page, "reading-hostile");
  });
});

// Every way a mail can fetch an address, each pointed at a tracker; and two plain pictures that
// should still load.
const TRACKER = "https://click.tracker.example";
const REMOTE_VECTORS = [
  '<p class="kop">Nieuwsbrief</p>',
  `<img src="https://beelden.example.nl/kop.png" srcset="${TRACKER}/s.gif 2x" alt="kop">`,
  '<img src="http://beelden.example.nl/oud.png" alt="oud">',
  `<img src="http://click.tracker.example/plain.gif" alt="volger">`,
  `<picture><source srcset="${TRACKER}/p.gif"><img src="https://beelden.example.nl/p.png" alt="p"></picture>`,
  `<video poster="${TRACKER}/poster.gif"></video>`,
  `<svg width="20" height="20"><image href="${TRACKER}/svg.gif" width="20" height="20"></image>`,
  `<image xlink:href="${TRACKER}/xlink.gif" width="20" height="20"></image></svg>`,
  `<table background="${TRACKER}/table.gif"><tr><td background="${TRACKER}/td.gif">cel</td></tr></table>`,
  `<style>@import url(${TRACKER}/import.css); .b { background: url("${TRACKER}/style.gif"); }</style>`,
  `<div class="b" style="background-image: url(${TRACKER}/inline.gif)">achtergrond</div>`,
  '<svg width="40" height="20"><a id="svg-link" xlink:href="/ergens-anders">',
  '<rect width="40" height="20" fill="teal"></rect></a></svg>',
].join("");

describe("blocking trackers", () => {
  it("blocks every remote load of a tracker; SVG links do not navigate the frame", async () => {
    const account = await connectedAccount(0);
    await importDone(account.token);
    const subject = `Volgers ${Date.now()}`;
    await sendMail(account, { subject, bodyHtml: REMOTE_VECTORS, bodyText: "Nieuwsbrief" });
    const app = await openApp("/?view=sent", {
      ...signedIn(account.token),
      // No network in the tests: outside addresses are answered here, and counted below.
      prepare: (page) =>
        page.context().route(
          (url) => url.origin !== new URL(serviceUrl()).origin,
          (route) => route.fulfill({ status: 404, body: "" }),
        ),
    });
    const { page } = app;
    await rows(page).filter({ hasText: subject }).getByRole("button").click();
    const frame = await mailFrame(page);
    await frame.locator("#svg-link").waitFor();
    await page.waitForTimeout(1000);

    const origin = new URL(page.url()).origin;
    const outside = app.requests.map((r) => r.url()).filter((u) => new URL(u).origin !== origin);
    expect(outside.filter((u) => u.startsWith(TRACKER))).toEqual([]);
    // The pictures that are no trackers did load: the check above would see them.
    expect(outside).toContain("https://beelden.example.nl/kop.png");
    // A plain http: picture loads in the mail's frame as well.
    expect(outside).toContain("http://beelden.example.nl/oud.png");
    expect(outside.filter((u) => u.includes("click.tracker.example"))).toEqual([]);

    await frame.locator("#svg-link").click();
    await page.waitForTimeout(300);
    expect(frame.url()).toBe("about:srcdoc");
    expect(page.context().pages()).toHaveLength(1);
  }, 60_000);
});

describe("replying and the extras of a thread", () => {
  it("starts a reply, reply-all or forward on the message it was asked for", async () => {
    // A demo thread of two: the customer's mail (collapsed) and the user's answer.
    const { page } = await openApp("/?demo=1&thread=thr-011");
    const stack = pane(page);
    const collapsed = stack.locator(".message--collapsed");
    await collapsed.waitFor();
    const firstId = await collapsed.getAttribute("data-message-id");
    const lastId = await stack.locator("article.message").getAttribute("data-message-id");
    const dock = stack.locator(".reading__dock");
    const composer = stack.locator(".inline-composer");

    // An action on a collapsed row opens the composer for that message and leaves the row shut.
    const actions = collapsed.getByRole("group", { name: "Acties op dit bericht" });
    await actions.getByRole("button", { name: "Allen antwoorden op dit bericht" }).click();
    await expect.poll(() => composer.getAttribute("data-mode")).toBe("replyAll");
    expect(await dock.getAttribute("data-anchor")).toBe(firstId);
    expect(await stack.locator(".message--collapsed").count()).toBe(1);

    // Collapsing brings the dock's own button back; the expanded message's forward anchors there.
    await composer.getByRole("button", { name: "Inklappen" }).click();
    await stack.getByRole("button", { name: /Schrijf zelf/ }).waitFor();
    await stack
      .locator("article.message")
      .getByRole("button", { name: "Doorstuur dit bericht" })
      .click();
    await expect.poll(() => composer.getAttribute("data-mode")).toBe("forward");
    expect(await dock.getAttribute("data-anchor")).toBe(lastId);
    await composer.getByRole("button", { name: "Inklappen" }).click();

    // The keys: F forwards the last message, R replies; the dock button does the same as R.
    await page.locator("body").press("f");
    await expect.poll(() => composer.getAttribute("data-mode")).toBe("forward");
    await composer.getByRole("button", { name: "Inklappen" }).click();
    await page.locator("body").press("r");
    await expect.poll(() => composer.getAttribute("data-mode")).toBe("reply");
    await composer.getByRole("button", { name: "Inklappen" }).click();
    await stack.getByRole("button", { name: /Schrijf zelf/ }).click();
    await expect.poll(() => composer.getAttribute("data-mode")).toBe("reply");

    // Not a newsletter: the tip, no unsubscribe button. Another thread closes the composer.
    await stack.getByText("Beantwoord met", { exact: false }).waitFor();
    expect(await stack.getByRole("button", { name: "Uitschrijven" }).count()).toBe(0);
    await rows(page).first().getByRole("button").click();
    await expect.poll(() => composer.count()).toBe(0);
    await saveScreenshot(page, "reading-actions");
  });

  it("says truthfully that unsubscribing sent no request", async () => {
    const account = await connectedAccount(1);
    await importDone(account.token);
    const newsletter = (await threads(account)).find((t) => t.latestLabels?.includes("newsletter"));
    if (!newsletter) throw new Error("the sample mailbox has no newsletter in the inbox");
    const { page } = await openApp(`/?thread=${encodeURIComponent(newsletter.id)}`, {
      ...signedIn(account.token),
    });
    const stack = pane(page);
    await stack.getByRole("heading", { name: newsletter.subject }).waitFor();
    const reported = page.waitForResponse((r) => r.url().includes("/spam-newsletter"));
    await stack.getByRole("button", { name: "Uitschrijven" }).click();
    expect((await reported).status()).toBe(200);
    const notice = page.getByRole("status").filter({ hasText: "uitschrijfverzoek" });
    await expect.poll(() => notice.textContent()).toMatch(/^Er is geen uitschrijfverzoek naar /);
    expect(await notice.textContent()).not.toMatch(/Uitschrijfverzoek verzonden/);
    // What the notice says happened did happen: the thread is in spam now.
    const spam = await threads(account, "spam");
    expect(spam.map((t) => t.id)).toContain(newsletter.id);
    await saveScreenshot(page, "reading-unsubscribe");
  }, 120_000);

  it("marks each unread message read once; one failing call leaves only that one unread", async () => {
    const account = await connectedAccount(1);
    await importDone(account.token);
    const long = (await threads(account)).find((t) => t.subject.includes("de lange draad"));
    if (!long) throw new Error("the sample mailbox has no long thread");
    const messages = (await threadAt(account.token, long.id)).messages ?? [];
    const unread = messages.slice(-5, -2).map((m) => m.id);
    for (const id of unread) {
      const marked = await api(
        `/mail/messages/${encodeURIComponent(id)}/read`,
        { method: "POST", body: JSON.stringify({ isRead: false }) },
        account.token,
      );
      expect(marked.status).toBe(200);
    }
    const wanted = messages.filter((m) => m.status === "unread").map((m) => m.id);
    wanted.push(...unread.filter((id) => !wanted.includes(id)));
    const failing = unread[1] ?? "";

    const calls: string[] = [];
    const app = await openApp(`/?thread=${encodeURIComponent(long.id)}`, {
      ...signedIn(account.token),
      prepare: (page) =>
        page.route(/\/mail\/messages\/[^/]+\/read/, (route) => {
          const id = decodeURIComponent(route.request().url().split("/messages/")[1] ?? "");
          const messageId = id.replace(/\/read.*$/, "");
          calls.push(messageId);
          if (messageId === failing) return route.fulfill({ status: 500, body: "{}" });
          return route.continue();
        }),
    });
    await pane(app.page).locator("article.message").first().waitFor();
    await expect.poll(() => [...calls].sort(), { timeout: 15_000 }).toEqual([...wanted].sort());
    await app.page.waitForTimeout(1000);
    expect(calls).toHaveLength(wanted.length);

    const after = (await threadAt(account.token, long.id)).messages ?? [];
    const stillUnread = after.filter((m) => m.status === "unread").map((m) => m.id);
    expect(stillUnread).toEqual([failing]);
  }, 120_000);
});
