// The small previews of the cards: image thumbnails, text snippets and PDF first pages, each
// fetched once per session and shared while in flight. Object URLs made here live for the
// session, as the previews they show do.

import { fileLimits } from "../../engine";
import type { Attachment } from "../../mail";
import { cacheKey, fetchAttachment, labelled, PreviewCache } from "./files";
import { preparePdf, renderFirstPage } from "./pdf";

const images = new PreviewCache<string>();
const snippets = new PreviewCache<string>();
const pdfs = new PreviewCache<string>();

const SNIPPET_LENGTH = 380;
const PDF_RETRY_PAUSE_MS = 400;
const PDF_AGAIN_AFTER_MS = 650;

const pause = (ms: number) => new Promise((done) => setTimeout(done, ms));

export function imageThumbnail(messageId: string, file: Attachment): Promise<string | null> {
  return images.get(cacheKey(messageId, file.id), async () => {
    return URL.createObjectURL(labelled(file, await fetchAttachment(messageId, file, true)));
  });
}

/** A snippet's text: HTML reduced to its words, whitespace collapsed, cut at 380 characters. */
export function snippetText(content: string, html: boolean): string {
  let text = content;
  if (html) {
    text = text
      .replace(/<style[\s\S]*?<\/style>/gi, " ")
      .replace(/<script[\s\S]*?<\/script>/gi, " ")
      .replace(/<br\s*\/?>|<\/p>/gi, " ")
      .replace(/<[^>]*>/g, "")
      .replace(/&nbsp;/g, " ")
      .replace(/&lt;/g, "<")
      .replace(/&gt;/g, ">")
      .replace(/&amp;/g, "&");
  }
  text = text.replace(/\s+/g, " ").trim();
  return text.length > SNIPPET_LENGTH ? `${text.slice(0, SNIPPET_LENGTH - 3)}…` : text;
}

export function textSnippet(
  messageId: string,
  file: Attachment,
  html: boolean,
): Promise<string | null> {
  return snippets.get(cacheKey(messageId, file.id), async () => {
    const { blob } = await fetchAttachment(messageId, file, false);
    if (blob.size > fileLimits.snippetMaxBytes) return null;
    const text = snippetText(await blob.text(), html);
    return text === "" ? null : text;
  });
}

async function pdfBytes(messageId: string, file: Attachment): Promise<Uint8Array> {
  try {
    return new Uint8Array(await (await fetchAttachment(messageId, file, true)).blob.arrayBuffer());
  } catch {
    await pause(PDF_RETRY_PAUSE_MS);
    return new Uint8Array(await (await fetchAttachment(messageId, file, true)).blob.arrayBuffer());
  }
}

async function pdfOnce(messageId: string, file: Attachment, box: number): Promise<string | null> {
  const bytes = await pdfBytes(messageId, file);
  if (bytes.length > fileLimits.pdfThumbnailMaxBytes) return null;
  const jpeg = await renderFirstPage(bytes, box);
  return jpeg ? URL.createObjectURL(jpeg) : null;
}

/** Page 1 as an image URL for a compact (96 px) or large (152 px) card; null: no preview. */
export function pdfThumbnail(
  messageId: string,
  file: Attachment,
  compact: boolean,
): Promise<string | null> {
  if (file.sizeBytes > fileLimits.pdfThumbnailMaxBytes) return Promise.resolve(null);
  const box = compact ? 96 : 152;
  return pdfs.get(cacheKey(messageId, file.id, compact ? "c" : "l"), async () => {
    preparePdf();
    const first = await pdfOnce(messageId, file, box).catch(() => null);
    if (first) return first;
    await pause(PDF_AGAIN_AFTER_MS);
    return pdfOnce(messageId, file, box);
  });
}
