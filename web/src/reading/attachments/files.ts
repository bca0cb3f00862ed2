// Where an attachment's bytes come from (the current mail provider), the session's in-memory
// caches of previews, and the one content refetch a message gets when its list came empty.

import { call } from "../../engine";
import {
  type Attachment,
  AttachmentFetchError,
  type AttachmentFile,
  currentMailProvider,
  type Message,
} from "../../mail";

export { AttachmentFetchError };

export function fetchAttachment(
  messageId: string,
  attachment: Attachment,
  inline: boolean,
): Promise<AttachmentFile> {
  return currentMailProvider().getAttachment(messageId, attachment.id, { inline });
}

/** The file's bytes labelled with the type they are shown as (the attachment's, else the answer's). */
export function labelled(attachment: Attachment, file: AttachmentFile): Blob {
  const type = call("files.effectiveMimeType", {
    attachmentType: attachment.mimeType,
    responseType: file.responseType.split(";")[0]?.trim() ?? "",
    filename: attachment.filename,
  });
  return file.blob.type === type ? file.blob : new Blob([file.blob], { type });
}

/** A provider link the system browser can open; Graph API addresses need a token, so never. */
export function usableProviderLink(attachment: Attachment): string | null {
  const link = attachment.downloadUrl?.trim() ?? "";
  if (link === "") return null;
  try {
    if (new URL(link).hostname.toLowerCase() === "graph.microsoft.com") return null;
  } catch {
    return null;
  }
  return link;
}

export const cacheKey = (...parts: string[]) => parts.join("::");

/**
 * A session cache of previews: one answer per key, concurrent askers share the one in flight.
 * A failure is kept too (null), so a broken file is not fetched again at every render.
 */
export class PreviewCache<T> {
  private readonly done = new Map<string, T | null>();
  private readonly running = new Map<string, Promise<T | null>>();

  peek(key: string): T | null | undefined {
    return this.done.get(key);
  }

  get(key: string, produce: () => Promise<T | null>): Promise<T | null> {
    if (this.done.has(key)) return Promise.resolve(this.done.get(key) ?? null);
    let running = this.running.get(key);
    if (!running) {
      running = produce()
        .catch(() => null)
        .then((value) => {
          this.done.set(key, value);
          this.running.delete(key);
          return value;
        });
      this.running.set(key, running);
    }
    return running;
  }
}

// One content refetch per message, shared by its attachment list and its inline images; the
// retry button asks again on purpose.
const refetches = new Map<string, Promise<Message>>();

export function refetchMessage(messageId: string, again = false): Promise<Message> {
  let running = again ? undefined : refetches.get(messageId);
  if (!running) {
    running = currentMailProvider().refetchMailContent(messageId);
    refetches.set(messageId, running);
    running.catch(() => refetches.delete(messageId));
  }
  return running;
}

/** The size text of a card or the viewer ("12.0 kB"). */
export function sizeText(bytes: number): string {
  return call("files.sizeText", { bytes: Math.max(0, Math.round(bytes)) });
}
