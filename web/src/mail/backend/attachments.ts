// Attachments to and from the service: the composer's files as base64 of the bytes, in the
// composer's order; a received file's bytes from the service's file route.

import { callBytes, type SerializedAttachment } from "../../engine";
import { t } from "../../i18n";
import { fetchAttachmentFile } from "../../service/api";
import { AttachmentFetchError, type AttachmentFile } from "../provider";
import type { Attachment } from "../types";

function fields(a: Attachment) {
  return {
    filename: a.filename,
    mimeType: a.mimeType,
    ...(a.isInline ? { isInline: true } : {}),
    ...(a.isInline && a.contentId ? { contentId: a.contentId } : {}),
  };
}

async function serialize(a: Attachment): Promise<SerializedAttachment | null> {
  if (a.dataUrl) {
    const comma = a.dataUrl.indexOf(",");
    return { ...fields(a), contentBase64: comma < 0 ? "" : a.dataUrl.slice(comma + 1) };
  }
  if (!a.objectUrl) return null;
  const name = { name: a.filename };
  let response: Response;
  try {
    response = await fetch(a.objectUrl);
  } catch {
    throw new Error(t("mail.attachmentGone", name));
  }
  if (!response.ok) throw new Error(t("mail.attachmentUnreadable", name));
  const bytes = new Uint8Array(await response.arrayBuffer());
  return callBytes("mail.serializeAttachment", bytes, fields(a));
}

/** Each attachment in order; one with neither a data URL nor an object URL is skipped. */
export async function serializeAttachments(list: Attachment[]): Promise<SerializedAttachment[]> {
  const out: SerializedAttachment[] = [];
  for (const attachment of list) {
    const serialized = await serialize(attachment);
    if (serialized) out.push(serialized);
  }
  return out;
}

/** A received attachment's file; a refused answer or a lost connection is AttachmentFetchError. */
export async function downloadAttachment(
  messageId: string,
  attachmentId: string,
  inline: boolean,
): Promise<AttachmentFile> {
  let response: Response;
  try {
    response = await fetchAttachmentFile(messageId, attachmentId, inline);
  } catch (error) {
    throw new AttachmentFetchError(0, error instanceof Error ? error.message : String(error));
  }
  if (!response.ok) {
    await response.body?.cancel().catch(() => undefined);
    throw new AttachmentFetchError(response.status);
  }
  const responseType = response.headers.get("Content-Type") ?? "";
  try {
    return { blob: await response.blob(), responseType };
  } catch (error) {
    // The connection broke off while the body came in: nothing partial is handed on.
    throw new AttachmentFetchError(0, error instanceof Error ? error.message : String(error));
  }
}
