// What the viewer shows for one attachment: the file is fetched, its type settled, and the first
// variant that applies is prepared. Every reader failure ends in the fallback with a hint that
// says what to do; a refused fetch is a notice instead.

import {
  type CalendarFileEvent,
  call,
  callBytes,
  type EmlMessage,
  EngineError,
  fileLimits,
  type ZipListing,
} from "../../engine";
import { t } from "../../i18n";
import type { Attachment } from "../../mail";
import { AttachmentFetchError, fetchAttachment, labelled, usableProviderLink } from "./files";
import { convertWord, readSheets, type SheetPreview } from "./office";

export type ViewerBody =
  | { variant: "image" | "pdf" | "audio" | "video" | "html" }
  | { variant: "text"; text: string }
  | { variant: "calendar"; events: CalendarFileEvent[] }
  | { variant: "email"; message: EmlMessage }
  | { variant: "zip"; listing: ZipListing }
  | { variant: "presentation"; slides: string[][] }
  | { variant: "spreadsheet"; sheets: SheetPreview[] }
  | { variant: "word"; html: string }
  | { variant: "fallback"; hint: string; reason?: string };

export interface ViewerFile {
  attachment: Attachment;
  /** The fetched bytes, labelled with the effective type; null for the provider-link fallback. */
  blob: Blob | null;
  body: ViewerBody;
}

export type OpenResult = { file: ViewerFile } | { notice: string; durationMs: number };

const NOTICE_MS = 4800;
const NETWORK_NOTICE_MS = 4200;

function reasonOf(error: unknown): string {
  if (error instanceof EngineError || error instanceof Error) return error.message;
  return String(error);
}

async function bytesOf(blob: Blob): Promise<Uint8Array> {
  return new Uint8Array(await blob.arrayBuffer());
}

/** Reads the file for its variant; throws when the reader refuses it. */
const isCsv = (type: string, name: string) =>
  /^(text|application)\/csv$/i.test(type) || /\.csv$/i.test(name);

async function prepare(
  variant: ViewerBody["variant"],
  blob: Blob,
  name: string,
): Promise<ViewerBody> {
  const readable = ["text", "spreadsheet", "word"].includes(variant);
  if (readable && blob.size > fileLimits.maxFileBytes) {
    throw new Error(`> ${fileLimits.maxFileBytes >> 20} MB`);
  }
  switch (variant) {
    case "calendar":
      return { variant, events: callBytes("files.readCalendar", await bytesOf(blob), {}).events };
    case "email":
      return { variant, message: callBytes("files.readEml", await bytesOf(blob), {}) };
    case "zip":
      return { variant, listing: callBytes("files.zipListing", await bytesOf(blob), {}) };
    case "presentation":
      return { variant, slides: callBytes("files.slideTexts", await bytesOf(blob), {}).slides };
    case "text":
      return { variant, text: new TextDecoder("utf-8").decode(await blob.arrayBuffer()) };
    case "spreadsheet":
      return {
        variant,
        sheets: await readSheets(await blob.arrayBuffer(), isCsv(blob.type, name)),
      };
    case "word":
      // Shown like a received mail: DOMPurify's allow-list, then a frame without scripts.
      return { variant, html: await convertWord(await blob.arrayBuffer()) };
    case "image":
    case "pdf":
    case "audio":
    case "video":
    case "html":
      return { variant };
    case "fallback":
      throw new Error("fallback");
  }
}

/** The viewer's content for an attachment, or the notice to show instead. */
export async function openAttachment(
  messageId: string,
  attachment: Attachment,
): Promise<OpenResult> {
  let fetched;
  try {
    fetched = await fetchAttachment(messageId, attachment, true);
  } catch (error) {
    const status = error instanceof AttachmentFetchError ? error.status : 0;
    if (status === 0) {
      return { notice: t("attachments.open.network"), durationMs: NETWORK_NOTICE_MS };
    }
    if (usableProviderLink(attachment)) {
      const hint = t("attachments.providerOnly");
      return { file: { attachment, blob: null, body: { variant: "fallback", hint } } };
    }
    return { notice: call("files.failureText", { action: "open", status }), durationMs: NOTICE_MS };
  }
  const blob = labelled(attachment, fetched);
  const choice = call("files.viewerVariant", {
    mimeType: blob.type,
    filename: attachment.filename,
  });
  if (choice.variant === "fallback") {
    const hint = choice.hint ?? t("attachments.fallback.default");
    return { file: { attachment, blob, body: { variant: "fallback", hint } } };
  }
  try {
    return {
      file: { attachment, blob, body: await prepare(choice.variant, blob, attachment.filename) },
    };
  } catch (error) {
    const hint = choice.failureHint ?? t("attachments.fallback.default");
    return {
      file: { attachment, blob, body: { variant: "fallback", hint, reason: reasonOf(error) } },
    };
  }
}
