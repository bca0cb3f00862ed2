// Which attachments are images of the mail's layout rather than attached files (one engine call).

import { call } from "../../engine";
import type { Attachment } from "../../mail";

export function inlineLookingAll(attachments: readonly Attachment[]): boolean[] {
  if (attachments.length === 0) return [];
  return call("reading.inlineLooking", {
    attachments: attachments.map((a) => ({
      filename: a.filename,
      mimeType: a.mimeType,
      sizeBytes: a.sizeBytes,
      isInline: a.isInline ?? false,
    })),
  });
}
