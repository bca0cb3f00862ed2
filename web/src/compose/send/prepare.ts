// The outgoing mail of a composed one: the quoted history for new recipients, both bodies with the
// signature, and every attachment as bytes (a non-Outlook forward carries the original's files).

import { call, callBytes, type SerializedAttachment } from "../../engine";
import { t } from "../../i18n";
import { type Attachment, currentMailProvider, type OutgoingMail } from "../../mail";
import type { ComposedMail } from "../types";
import { language, ownAddresses, sendsFromOutlook, signatureForms } from "./context";

const IMAGE_EXTENSIONS: Record<string, string> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/gif": "gif",
  "image/webp": "webp",
  "image/svg+xml": "svg",
};

export interface Prepared {
  message: OutgoingMail & { attachments: Attachment[] };
  serialized: SerializedAttachment[];
}

/** A reason the mail cannot go as it is; the composer stays open with the text shown. */
export class SendRefused extends Error {
  override readonly name = "SendRefused";
}

export function metadata(a: Attachment): Attachment {
  return {
    id: a.id,
    filename: a.filename,
    mimeType: a.mimeType,
    sizeBytes: a.sizeBytes,
    isInline: a.isInline ?? false,
    ...(a.contentId ? { contentId: a.contentId } : {}),
  };
}

async function bytesOf(a: Attachment): Promise<Uint8Array> {
  const name = { name: a.filename };
  if (a.dataUrl) {
    const response = await fetch(a.dataUrl).catch(() => null);
    if (!response?.ok) throw new SendRefused(t("mail.attachmentUnreadable", name));
    return new Uint8Array(await response.arrayBuffer());
  }
  if (!a.objectUrl) throw new SendRefused(t("mail.attachmentGone", name));
  const response = await fetch(a.objectUrl).catch(() => null);
  if (!response) throw new SendRefused(t("mail.attachmentGone", name));
  if (!response.ok) throw new SendRefused(t("mail.attachmentUnreadable", name));
  return new Uint8Array(await response.arrayBuffer());
}

/** One held file as bytes for the service, with the fields it goes out with. */
export async function serialize(
  held: Attachment,
  sent: Attachment = held,
): Promise<SerializedAttachment> {
  if (held.dataUrl?.includes(";base64,")) {
    const contentBase64 = held.dataUrl.slice(held.dataUrl.indexOf(",") + 1);
    return { ...fields(sent), contentBase64 };
  }
  return callBytes("mail.serializeAttachment", await bytesOf(held), fields(sent));
}

function fields(a: Attachment) {
  return {
    filename: a.filename,
    mimeType: a.mimeType,
    ...(a.isInline ? { isInline: true } : {}),
    ...(a.isInline && a.contentId ? { contentId: a.contentId } : {}),
  };
}

/** The forwarded message's own files (not the images of its layout), fetched from the service. */
async function forwardedFiles(
  source: NonNullable<ComposedMail["forwardSource"]>,
): Promise<{ meta: Attachment[]; serialized: SerializedAttachment[] }> {
  const looks = call("reading.inlineLooking", {
    attachments: source.attachments.map((a) => ({
      filename: a.filename,
      mimeType: a.mimeType,
      sizeBytes: a.sizeBytes,
      isInline: a.isInline ?? false,
    })),
  });
  const files = source.attachments.filter((_, i) => !looks[i]);
  const meta: Attachment[] = [];
  const serialized: SerializedAttachment[] = [];
  for (const [index, file] of files.entries()) {
    let bytes: Uint8Array;
    try {
      const { blob } = await currentMailProvider().getAttachment(source.id, file.id);
      bytes = new Uint8Array(await blob.arrayBuffer());
    } catch {
      throw new SendRefused(t("send.forwardAttachmentFailed", { name: file.filename }));
    }
    const item = callBytes("mail.serializeAttachment", bytes, {
      filename: file.filename,
      mimeType: file.mimeType,
    });
    serialized.push(item);
    meta.push({
      id: `fwd-src-${index}`,
      filename: file.filename,
      mimeType: file.mimeType,
      sizeBytes: call("send.base64Size", { base64: item.contentBase64 }),
      isInline: false,
    });
  }
  return { meta, serialized };
}

function quotedHistory(mail: ComposedMail, outlook: boolean): string {
  if (mail.mode === "forward" || mail.threadMessages.length === 0) return mail.bodyText;
  return call("send.history", {
    body: mail.bodyText,
    self: ownAddresses(),
    recipients: [...mail.to, ...mail.cc].map((p) => p.email),
    thread: mail.threadMessages,
    ...(mail.inReplyToMailId ? { anchorId: mail.inReplyToMailId } : {}),
    outlook,
    language: language(),
  }).body;
}

export async function prepareMail(mail: ComposedMail): Promise<Prepared> {
  const outlook = sendsFromOutlook(mail.connectionId);
  const forward = mail.mode === "forward" ? mail.forwardSource : undefined;
  const signature = signatureForms();
  const assembled = call("send.assemble", {
    body: quotedHistory(mail, outlook),
    ...(signature ? { signature: { text: signature.text, html: signature.html } } : {}),
    ...(forward ? { forward: { outlook, original: forward } } : {}),
    attachments: mail.attachments.map(metadata),
    language: language(),
  });
  const held = new Map(mail.attachments.map((a) => [a.id, a]));
  const attachments: Attachment[] = [];
  const serialized: SerializedAttachment[] = [];
  for (const sent of assembled.attachments) {
    const own = held.get(sent.id);
    if (!own) continue;
    try {
      serialized.push(await serialize(own, sent));
    } catch (error) {
      throw error instanceof SendRefused ? error : new SendRefused(t("send.attachmentUnreadable"));
    }
    attachments.push(sent);
  }
  if (forward && !outlook && forward.attachments.length > 0) {
    const files = await forwardedFiles(forward);
    attachments.push(...files.meta);
    serialized.push(...files.serialized);
  }
  for (const [index, image] of (signature?.images ?? []).entries()) {
    if (!assembled.bodyHtml.includes(`cid:${image.contentId}`)) continue;
    const filename = `handtekening-${index + 1}.${IMAGE_EXTENSIONS[image.mimeType] ?? "png"}`;
    attachments.push({
      id: `sig-img-${index}`,
      filename,
      mimeType: image.mimeType,
      sizeBytes: call("send.base64Size", { base64: image.base64 }),
      isInline: true,
      contentId: image.contentId,
    });
    serialized.push({
      filename,
      mimeType: image.mimeType,
      contentBase64: image.base64,
      isInline: true,
      contentId: image.contentId,
    });
  }
  const subject = mail.subject.trim() || t("send.noSubject");
  return {
    message: {
      to: mail.to,
      cc: mail.cc,
      bcc: [],
      subject,
      bodyText: assembled.bodyText,
      bodyHtml: assembled.bodyHtml,
      ...(mail.inReplyToMailId && !forward ? { inReplyToMailId: mail.inReplyToMailId } : {}),
      ...(forward && outlook ? { forwardSourceMailId: forward.id } : {}),
      attachments,
    },
    serialized,
  };
}
