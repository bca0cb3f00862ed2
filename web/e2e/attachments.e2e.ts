// Attachments in Chromium against the local service: a mail with real files shows its cards with
// previews, the viewer opens each kind, a script inside an SVG never runs, a download hands over
// the exact bytes, and hostile files (a ZIP bomb, a broken PDF) end in a clear Dutch error.

import { crc32, deflateRawSync } from "node:zlib";

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { onePagePdf } from "../scripts/pdf-fixture.mjs";
import { openApp, saveScreenshot } from "./harness";
import { connectedAccount, importDone, sendMail } from "./serviceAccounts";

/** A ZIP of the given entries, each deflated. */
function zip(entries: [string, Buffer | string][]): Buffer {
  const parts: Buffer[] = [];
  const directory: Buffer[] = [];
  let offset = 0;
  for (const [name, content] of entries) {
    const data = Buffer.from(content);
    const packed = deflateRawSync(data);
    const fileName = Buffer.from(name);
    const common = Buffer.alloc(26);
    common.writeUInt16LE(20, 0);
    common.writeUInt16LE(0, 2);
    common.writeUInt16LE(8, 4);
    common.writeUInt32LE(0, 6);
    common.writeUInt32LE(crc32(data), 10);
    common.writeUInt32LE(packed.length, 14);
    common.writeUInt32LE(data.length, 18);
    common.writeUInt16LE(fileName.length, 22);
    common.writeUInt16LE(0, 24);
    const local = Buffer.concat([Buffer.from([0x50, 0x4b, 0x03, 0x04]), common, fileName, packed]);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    common.copy(central, 6);
    central.writeUInt32LE(offset, 42);
    directory.push(central, fileName);
    parts.push(local);
    offset += local.length;
  }
  const dir = Buffer.concat(directory);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(dir.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...parts, dir, end]);
}

const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAABAAAAAMCAIAAADkharWAAAAFUlEQVR42mNQSGggCTGMahjVgB0BAEcwwAE9FH7kAAAAAElFTkSuQmCC",
  "base64",
);

const DOCX = zip([
  [
    "[Content_Types].xml",
    '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
      '<Default Extension="xml" ContentType="application/xml"/>' +
      '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
  ],
  [
    "_rels/.rels",
    '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
  ],
  [
    "word/document.xml",
    '<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">' +
      "<w:body><w:p><w:r><w:t>Voorstel voor het nieuwe kantoor</w:t></w:r></w:p></w:body></w:document>",
  ],
]);

const SVG = Buffer.from(
  '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" ' +
    "onload=\"window.parent.__pwned='svg'\"><script>window.parent.__pwned='svg-script';" +
    "try{localStorage.setItem('pwned','1')}catch(e){}</script>" +
    '<rect width="40" height="40" fill="teal"/></svg>',
);

// A presentation whose one slide inflates past what the reader allows: a ZIP bomb.
const BOMB = zip([["ppt/slides/slide1.xml", Buffer.alloc(80 << 20, 0x20)]]);

// A workbook whose one sheet declares 80 MB unpacked: refused before the spreadsheet reader runs.
const SHEET_BOMB = zip([["xl/worksheets/sheet1.xml", Buffer.alloc(80 << 20, 0x20)]]);

// A style sheet for XML that would run in the interface's origin if it were opened as a document.
const XSL = Buffer.from(
  '<?xml version="1.0"?><xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">' +
    '<xsl:template match="/"><html><body><script>window.opener.__pwned="xsl"</script></body></html>' +
    "</xsl:template></xsl:stylesheet>",
);

const BROKEN_PDF = Buffer.from("%PDF-1.7\nthis is not a pdf at all\n%%EOF\n");

const FILES = [
  {
    filename: "Factuur-2024-17.pdf",
    mimeType: "application/pdf",
    bytes: onePagePdf("Factuur 2024-17"),
  },
  { filename: "vakantiefoto.png", mimeType: "image/png", bytes: PNG },
  {
    filename: "Voorstel-kantoor.docx",
    mimeType: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    bytes: DOCX,
  },
  { filename: "bouwtekening.svg", mimeType: "image/svg+xml", bytes: SVG },
  {
    filename: "kwartaalcijfers.pptx",
    mimeType: "application/vnd.openxmlformats-officedocument.presentationml.presentation",
    bytes: BOMB,
  },
  { filename: "kapotte-scan.pdf", mimeType: "application/pdf", bytes: BROKEN_PDF },
  {
    filename: "begroting-bom.xlsx",
    mimeType: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    bytes: SHEET_BOMB,
  },
  { filename: "opmaak.xsl", mimeType: "text/xsl", bytes: XSL },
];

const pane = (page: Page) => page.getByRole("region", { name: "Gesprek" });
const rows = (page: Page) => page.getByRole("region", { name: "Gesprekken" }).getByRole("listitem");
const viewer = (page: Page) => page.getByRole("dialog");
const card = (page: Page, name: string) => pane(page).locator(`button[aria-label^="${name} ("]`);

async function openMailWithFiles(): Promise<Page> {
  const account = await connectedAccount(0);
  await importDone(account.token);
  const subject = `Bijlagen ${Date.now()}`;
  await sendMail(account, {
    subject,
    bodyHtml: "<p>Zie de bijlagen.</p>",
    bodyText: "Zie de bijlagen.",
    files: FILES,
  });
  const app = await openApp("/?view=sent", {
    localStorage: { tarvel_session_token: account.token, tarvel_welcomed: "1" },
    acceptDownloads: true,
  });
  await rows(app.page).filter({ hasText: subject }).getByRole("button").click();
  await pane(app.page).getByText(`Bijlagen · ${FILES.length} bestanden`).waitFor();
  return app.page;
}

async function openCard(page: Page, name: string) {
  await card(page, name).click();
  await viewer(page).locator(".viewer__name", { hasText: name }).waitFor();
}

// The sample mailbox's mails with one file of every kind the viewer reads, and what each shows.
const SAMPLE: [string, [string, string][]][] = [
  [
    "Stukken voor het overleg",
    [
      ["Voorstel kantoor.docx", "word"],
      ["Begroting 2025.xlsx", "spreadsheet"],
    ],
  ],
  [
    "Rooster en export",
    [
      ["Rooster.ods", "spreadsheet"],
      ["Transacties.csv", "spreadsheet"],
    ],
  ],
  [
    "Doorgestuurd: notulen",
    [
      ["Notulen overleg.eml", "email"],
      ["Kwartaalcijfers.pptx", "presentation"],
    ],
  ],
  [
    // Logo.gif is small and named like a layout image: not listed.
    "Foto's van de heidag",
    [["Groepsfoto.png", "image"]],
  ],
  ["Voicemail van 06-12345678", [["voicemail.wav", "audio"]]],
  ["Factuur 2025-031", [["Factuur 2025-031.pdf", "pdf"]]],
];

describe("attachments", () => {
  it("previews every file of the sample mailbox", async () => {
    const account = await connectedAccount(1);
    await importDone(account.token);
    const { page } = await openApp("/", {
      localStorage: { tarvel_session_token: account.token, tarvel_welcomed: "1" },
    });
    for (const [subject, files] of SAMPLE) {
      await rows(page).filter({ hasText: subject }).first().getByRole("button").click();
      await card(page, files[0]?.[0] ?? "").waitFor();
      if (subject.startsWith("Foto")) await expect(card(page, "Logo.gif").count()).resolves.toBe(0);
      for (const [name, variant] of files) {
        await openCard(page, name);
        const dialog = viewer(page);
        expect(await dialog.getAttribute("data-variant"), (await dialog.textContent()) ?? "").toBe(
          variant,
        );
        if (variant === "pdf") await dialog.locator("canvas.viewer-pdf__page").waitFor();
        if (variant === "spreadsheet") await dialog.locator(".viewer-sheet td").first().waitFor();
        if (variant === "presentation") await dialog.getByText("Dia 1").waitFor();
        await expect(dialog.locator(".viewer-fallback").count(), name).resolves.toBe(0);
        await page.keyboard.press("Escape");
        await expect.poll(() => viewer(page).count()).toBe(0);
      }
    }
  }, 120_000);

  it("shows cards with previews and opens each kind in the viewer", async () => {
    const page = await openMailWithFiles();
    // Previews: page 1 of the PDF and the image as thumbnails.
    await card(page, "Factuur-2024-17.pdf").locator('[data-state="image"] img').waitFor();
    await card(page, "vakantiefoto.png").locator('[data-state="image"] img').waitFor();
    await saveScreenshot(page, "attachments-cards");

    await openCard(page, "Factuur-2024-17.pdf");
    await viewer(page).locator("canvas.viewer-pdf__page").waitFor();
    await saveScreenshot(page, "attachments-viewer-pdf");

    // The arrows move through the message's attachments.
    await page.keyboard.press("ArrowRight");
    await viewer(page).locator(".viewer__name", { hasText: "vakantiefoto.png" }).waitFor();
    const image = viewer(page).locator("img.viewer-image");
    await expect.poll(() => image.evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(16);

    await page.keyboard.press("ArrowRight");
    await viewer(page).locator(".viewer__name", { hasText: "Voorstel-kantoor.docx" }).waitFor();
    const word = viewer(page).locator("iframe.message-frame");
    await expect
      .poll(async () => (await (await word.elementHandle())?.contentFrame())?.textContent("body"))
      .toContain("Voorstel voor het nieuwe kantoor");

    await page.keyboard.press("Escape");
    await expect.poll(() => viewer(page).count()).toBe(0);
  });

  it("never runs an SVG's or a style sheet's script, in the viewer or in a tab", async () => {
    const page = await openMailWithFiles();
    for (const [name, shown] of [
      ["bouwtekening.svg", "img.viewer-image"],
      ["opmaak.xsl", "pre.viewer-text"],
    ] as const) {
      await openCard(page, name);
      await viewer(page).locator(shown).waitFor();
      const popup = page.context().waitForEvent("page");
      await viewer(page).getByRole("button", { name: "Tabblad" }).click();
      const tab = await popup;
      // The file is never the new window's document: a frame without scripts or origin holds it.
      expect(tab.url()).toBe("about:blank");
      const frame = tab.locator("iframe");
      await frame.waitFor();
      expect(await frame.getAttribute("sandbox")).toBe("");
      await page.waitForTimeout(500);
      for (const win of [page, tab]) {
        expect(await win.evaluate(() => (window as { __pwned?: string }).__pwned)).toBeUndefined();
      }
      expect(await page.evaluate(() => localStorage.getItem("pwned"))).toBeNull();
      await tab.close();
      await page.keyboard.press("Escape");
    }
  });

  it("downloads the exact bytes", async () => {
    const page = await openMailWithFiles();
    await openCard(page, "Voorstel-kantoor.docx");
    const download = page.waitForEvent("download");
    await viewer(page).getByRole("button", { name: "Download" }).click();
    const file = await download;
    expect(file.suggestedFilename()).toBe("Voorstel-kantoor.docx");
    const stream = await file.createReadStream();
    const chunks: Buffer[] = [];
    for await (const chunk of stream) chunks.push(chunk as Buffer);
    expect(Buffer.concat(chunks).equals(DOCX)).toBe(true);
  });

  it("answers hostile files with a clear error", async () => {
    const page = await openMailWithFiles();
    await openCard(page, "kwartaalcijfers.pptx");
    await viewer(page).getByText("Kon de slides niet uitlezen", { exact: false }).waitFor();
    await viewer(page).getByText("Uitgepakt wordt dit groter dan", { exact: false }).waitFor();
    await saveScreenshot(page, "attachments-bomb");
    await page.keyboard.press("Escape");

    // A workbook bomb never reaches the spreadsheet reader: its declared size is refused first.
    await openCard(page, "begroting-bom.xlsx");
    await viewer(page).getByText("Kon deze spreadsheet niet", { exact: false }).waitFor();
    await viewer(page)
      .getByText("Uitgepakt wordt dit bestand groter dan 64 MB", { exact: false })
      .waitFor();
    await page.keyboard.press("Escape");

    await openCard(page, "kapotte-scan.pdf");
    await viewer(page).getByText("Kon deze PDF niet tonen", { exact: false }).waitFor();
    await viewer(page).getByRole("button", { name: "Downloaden" }).waitFor();
  });
});
