// Reading a thread in Chromium against the local service: the demo's threads open in the reading
// pane, and a hostile mail is shown styled but powerless — no script runs, nothing is embedded,
// and links leave only through the opener.

import type { Frame, Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { openApp, saveScreenshot } from "./harness";
import { connectedAccount, importDone, sendMail } from "./serviceAccounts";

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
].join("");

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
