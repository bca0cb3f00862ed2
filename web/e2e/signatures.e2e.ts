// Settings → Account → Signatures in Chromium: templates, typing in the editing frame, imports of
// hostile and Word-made HTML (a UTF-16 file among them), and that what is stored and previewed
// holds nothing that runs.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { openApp, realErrors, saveScreenshot } from "./harness";

async function openSignatures(colorScheme: "light" | "dark" = "light") {
  const app = await openApp("/?demo=1", { colorScheme });
  const { page } = app;
  await page.getByRole("button", { name: "Instellingen", exact: true }).click();
  await page.getByRole("heading", { name: "Handtekeningen" }).waitFor();
  return app;
}

// The stored HTML, as the source view shows it.
async function storedHtml(page: Page): Promise<string> {
  await page.getByRole("button", { name: "HTML-bron" }).click();
  const value = await page.getByRole("textbox", { name: "HTML-bron" }).inputValue();
  await page.getByRole("button", { name: "HTML-bron" }).click();
  return value;
}

const editor = (page: Page) =>
  page.frameLocator('iframe[title="Handtekening bewerken"]').locator("body");
const preview = (page: Page) =>
  page.frameLocator('iframe[title="Preview — zo verschijnt hij in je mail"]').locator("body");

const HOSTILE = [
  "<table><tr><td>",
  '<img src="x" onerror="window.parent.__ran=1">',
  '<a href="javascript:window.parent.__ran=1">klik</a>',
  '<iframe src="https://example.com/"></iframe>',
  "<script>window.parent.__ran=1</script>",
  "<b>Anna Veilig</b>",
  "</td></tr></table>",
].join("");

// What a word processor puts on the clipboard: a fragment between markers, conditional comments
// and a style sheet of its own.
const WORD_FRAGMENT = [
  "<html><head><style>td{color:red}</style></head><body>",
  "<!--StartFragment-->",
  "<style>td.naam{font-size:12pt;color:#123456}</style>",
  '<table width="600" style="width:600px"><tr><td class="naam">Wout Woord</td></tr></table>',
  "<!--[if gte mso 9]><xml><o:OfficeDocumentSettings/></xml><![endif]-->",
  "<!--EndFragment-->",
  "<p>buiten het fragment</p></body></html>",
].join("");

function utf16WithMark(text: string): Buffer {
  const body = Buffer.from(text, "utf16le");
  return Buffer.concat([Buffer.from([0xff, 0xfe]), body]);
}

describe("signature editor", () => {
  it.each(["light", "dark"] as const)(
    "applies a template, takes typing and shows it in the preview (%s)",
    async (colorScheme) => {
      const app = await openSignatures(colorScheme);
      const { page } = app;
      await page.getByRole("button", { name: "Klassiek" }).click();
      await page.getByRole("button", { name: "Toepassen" }).click();
      await preview(page).getByText("Met vriendelijke groet,").waitFor();

      await editor(page).click();
      await page.keyboard.press("Control+End");
      await page.keyboard.type(" Extra regel");
      await preview(page)
        .getByText(/Extra regel/)
        .waitFor();
      expect(await storedHtml(page)).toMatch(/Extra regel/);
      await preview(page)
        .getByText(/Extra regel/)
        .waitFor();
      await saveScreenshot(page, `settings-signatures-${colorScheme}`);
      expect(realErrors(app.errors).filter((e) => !/status of 401/.test(e))).toEqual([]);
    },
  );

  it("keeps nothing that runs from pasted source: stored, shown and previewed clean", async () => {
    const app = await openSignatures();
    const { page } = app;
    await page.getByRole("button", { name: "HTML-bron" }).click();
    const source = page.getByRole("textbox", { name: "HTML-bron" });
    await source.fill(HOSTILE);
    await page.getByRole("button", { name: "Verwerk" }).click();

    await preview(page).getByText("Anna Veilig").waitFor();
    const html = await storedHtml(page);
    expect(html).toMatch(/Anna Veilig/);
    expect(html).not.toMatch(/onerror|javascript:|<iframe|<script/i);
    const shown = await preview(page).innerHTML();
    expect(shown).not.toMatch(/onerror|javascript:|<iframe|<script/i);
    expect(await page.evaluate(() => (window as { __ran?: number }).__ran)).toBeUndefined();
    expect(realErrors(app.errors).filter((e) => !/status of 401/.test(e))).toEqual([]);
  });

  it("imports a UTF-16 Word file: only the fragment, styles inlined, scaled to its width", async () => {
    const app = await openSignatures();
    const { page } = app;
    await page.locator('input[type="file"][accept^=".html"]').setInputFiles({
      name: "handtekening.htm",
      mimeType: "text/html",
      buffer: utf16WithMark(WORD_FRAGMENT),
    });
    await page.getByText("(origineel 600px)", { exact: false }).waitFor();
    const html = await storedHtml(page);
    expect(html).toMatch(/Wout Woord/);
    expect(html).not.toMatch(/buiten het fragment|OfficeDocumentSettings|<style/i);
    expect(html).toMatch(/color:\s*#123456/i);

    await page.getByRole("button", { name: "400", exact: true }).click();
    await preview(page).getByText("Wout Woord").waitFor();
    const table = preview(page).locator("table table").first();
    await expect(table.getAttribute("width")).resolves.toBe("400");
    // 12pt designed at 600 px is 8pt at 400 px.
    await expect(
      preview(page).locator("td", { hasText: "Wout Woord" }).last().getAttribute("style"),
    ).resolves.toMatch(/font-size:\s*8pt/);
    await saveScreenshot(page, "settings-signatures-imported");
  });
});
