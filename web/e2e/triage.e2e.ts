// Triage in Chromium against a local service of its own whose Outlook answers are throttled now
// and then: three quick archives with E, two undos with Z, and after a reload the service's
// folders hold what the screen showed. Then keys as fast as a user presses them, on the demo and
// on a signed-in mailbox: # and ! on a thread opened from the address, E and Z in bursts.

import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { resultsDir } from "./globalSetup";
import { openApp, realErrors, saveScreenshot } from "./harness";
import { defaultServiceBinary, type LocalService, startLocalService } from "./localService";
import { api, connectMailbox, importDone, newUser, targetService } from "./serviceAccounts";

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");
let service: LocalService;

beforeAll(async () => {
  service = await startLocalService({
    binary: defaultServiceBinary(webDir),
    webRoot: join(webDir, "dist"),
    logFile: join(resultsDir, "localservice-triage.log"),
    extraArgs: [
      "--password-hash",
      "fast",
      "--sync-seconds",
      "1",
      // Every third Outlook mail request is refused with "try again in 1 s".
      "--outlook-throttle",
      "1",
      "--outlook-throttle-every",
      "3",
    ],
  });
  targetService(service.url);
}, 30_000);

afterAll(async () => {
  targetService(null);
  await service?.stop();
});

const list = (page: Page) => page.getByRole("region", { name: "Gesprekken" });
const rowIds = (page: Page) =>
  list(page)
    .locator("li[data-thread-id]")
    .evaluateAll((rows) => rows.map((row) => (row as HTMLElement).dataset.threadId ?? ""));

/** The thread ids of a folder at the service; throttled answers are asked again. */
async function folderIds(token: string, connectionId: string, folder: string): Promise<string[]> {
  for (let attempt = 0; attempt < 10; attempt++) {
    const response = await api(
      `/mail/threads?provider=outlook&folder=${folder}&limit=500&connectionId=${connectionId}`,
      {},
      token,
    );
    if (response.status === 200)
      return ((await response.json()) as { id: string }[]).map((t) => t.id);
    await new Promise((done) => setTimeout(done, 1100));
  }
  throw new Error(`the service kept refusing the ${folder} list`);
}

describe("triage", () => {
  it("archives three threads quickly, undoes two, and the service agrees after a reload", async () => {
    const user = await newUser("triage");
    const connectionId = await connectMailbox(user.token, "outlook", 1);
    await importDone(user.token);
    const app = await openApp("/", {
      baseURL: service.url,
      localStorage: { tarvel_session_token: user.token, tarvel_welcomed: "1" },
    });
    const { page } = app;
    await list(page).locator("li[data-thread-id]").first().waitFor({ timeout: 30_000 });
    const before = await rowIds(page);
    const [first, second, third] = before;
    expect(third).toBeDefined();

    let archivedOk = 0;
    page.on("response", (response) => {
      const path = new URL(response.url()).pathname;
      if (/\/mail\/threads\/[^/]+\/archive$/.test(path) && response.status() === 200) archivedOk++;
    });
    await list(page).locator("li[data-thread-id]").first().getByRole("button").click();
    await page.keyboard.press("e");
    await page.keyboard.press("e");
    await page.keyboard.press("e");
    // Gone from the screen at once, before the service has answered.
    const afterKeys = await rowIds(page);
    expect(afterKeys).not.toContain(first);
    expect(afterKeys).not.toContain(second);
    expect(afterKeys).not.toContain(third);

    // Each archive reports its success (after any throttled retries) before Z can undo it.
    const done = page.getByText("Gearchiveerd — Z om ongedaan te maken");
    await expect.poll(() => done.count(), { timeout: 30_000 }).toBeGreaterThanOrEqual(1);
    await expect.poll(() => archivedOk, { timeout: 30_000 }).toBe(3);
    await expect
      .poll(async () => (await folderIds(user.token, connectionId, "archive")).length, {
        timeout: 30_000,
      })
      .toBeGreaterThanOrEqual(3);
    await saveScreenshot(page, "triage-archived");

    await page.keyboard.press("z");
    await page
      .getByText(/^Ondaan: .* gearchiveerd$/)
      .first()
      .waitFor({ timeout: 30_000 });
    await page.keyboard.press("z");
    await expect
      .poll(() => page.getByText(/^Ondaan: .* gearchiveerd$/).count(), { timeout: 30_000 })
      .toBe(2);
    // Z undoes the newest undo entry, and an entry is added when its archive succeeds: with
    // throttled answers the archives may finish in another order than the keys were pressed, so
    // the test asks which two came back rather than assuming.
    const archived = [first, second, third] as string[];
    const returned = async () => {
      const ids = await rowIds(page);
      return archived.filter((id) => ids.includes(id));
    };
    await expect.poll(returned, { timeout: 30_000 }).toHaveLength(2);
    const back = await returned();
    const stayed = archived.find((id) => !back.includes(id)) ?? "";

    await page.reload();
    await page.waitForSelector('html[data-engine="ready"]');
    await list(page).locator("li[data-thread-id]").first().waitFor({ timeout: 30_000 });
    // The stored cache may show the list as it was a second ago; the refetch brings the truth.
    await expect
      .poll(
        async () => {
          const shown = await rowIds(page);
          return back.every((id) => shown.includes(id)) && !shown.includes(stayed);
        },
        { timeout: 30_000 },
      )
      .toBe(true);

    const inboxAtService = await folderIds(user.token, connectionId, "inbox");
    const archiveAtService = await folderIds(user.token, connectionId, "archive");
    expect(inboxAtService).toEqual(expect.arrayContaining(back));
    expect(inboxAtService).not.toContain(stayed);
    expect(archiveAtService).toContain(stayed);
    for (const id of back) expect(archiveAtService).not.toContain(id);
    await saveScreenshot(page, "triage-after-reload");

    // The switch was felt, and each thread was archived once in the end, whatever was refused.
    const statuses = async (pattern: RegExp) =>
      Promise.all(
        app.requests
          .filter((r) => pattern.test(new URL(r.url()).pathname))
          .map(async (r) => (await r.response())?.status()),
      );
    const archives = await statuses(/\/mail\/threads\/[^/]+\/archive$/);
    expect(archives.filter((status) => status === 200)).toHaveLength(3);
    expect((await statuses(/\/mail\//)).filter((status) => status === 429).length).toBeGreaterThan(
      0,
    );
    console.info(`archive answers: ${archives.join(", ")}`);
  }, 180_000);

  describe("keys in quick succession", () => {
    const crashed = (page: Page) => page.getByText("Tarvel liep tegen een fout aan").count();
    const pause = (ms: number) => new Promise((done) => setTimeout(done, ms));

    /** # and ! on threads opened from the address, then ten rounds of E ×6 and Z ×6, 50 ms apart. */
    async function hammer(
      app: Awaited<ReturnType<typeof openApp>>,
      address: (id: string) => string,
    ) {
      const { page } = app;
      const firstRow = list(page).locator("li[data-thread-id]").first();
      await firstRow.waitFor({ timeout: 30_000 });
      for (const key of ["#", "!"]) {
        const id = (await rowIds(page))[1] ?? "";
        await page.goto(address(id));
        await page.waitForSelector('html[data-engine="ready"]');
        await firstRow.waitFor({ timeout: 30_000 });
        await page.keyboard.press(key);
        await expect.poll(async () => (await rowIds(page)).includes(id)).toBe(false);
        expect(await crashed(page)).toBe(0);
      }
      await firstRow.getByRole("button").click();
      for (let round = 0; round < 10; round++) {
        for (const key of ["e", "z"]) {
          for (let i = 0; i < 6; i++) {
            await page.keyboard.press(key);
            await pause(50);
          }
        }
        expect(await crashed(page), `round ${round}`).toBe(0);
      }
      await pause(1_000);
      expect(await crashed(page)).toBe(0);
      // Refused answers are logged by the browser (a guest's session check, throttling, a thread
      // read just after it moved); none may reach the screen as a failure.
      expect(realErrors(app.errors).filter((e) => !/status of (401|404|429)/.test(e))).toEqual([]);
    }

    it("in the demo", async () => {
      const app = await openApp("/?demo=1&view=inbox&thread=thr-010");
      await hammer(app, (id) => `/?demo=1&view=inbox&thread=${id}`);
      await saveScreenshot(app.page, "triage-keys-demo");
    }, 120_000);

    it("against the local service", async () => {
      const user = await newUser("sneltoets");
      await connectMailbox(user.token, "gmail", 1);
      await importDone(user.token);
      const app = await openApp("/", {
        baseURL: service.url,
        localStorage: { tarvel_session_token: user.token, tarvel_welcomed: "1" },
      });
      await hammer(app, (id) => `/?view=inbox&thread=${encodeURIComponent(id)}`);
      await saveScreenshot(app.page, "triage-keys-service");
    }, 180_000);
  });
});
