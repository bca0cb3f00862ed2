// Saving an attachment: a provider link opens in the browser; otherwise the file is fetched and
// handed to the desktop save dialog (or the page's download). Failures are notices; a cancelled
// dialog saves nothing and says nothing.

import { call } from "../../engine";
import { openExternal, saveBlobAs } from "../../host";
import { t } from "../../i18n";
import type { Attachment } from "../../mail";
import { toasts } from "../../toast/ToastStore";
import { AttachmentFetchError, fetchAttachment, usableProviderLink } from "./files";

const NOTICE_MS = 4800;
const NETWORK_NOTICE_MS = 4200;

/** Saves `blob` (fetched again when absent) under the attachment's name. */
export async function downloadAttachment(
  messageId: string,
  attachment: Attachment,
  blob: Blob | null = null,
): Promise<void> {
  const link = usableProviderLink(attachment);
  if (link) {
    await openExternal(link);
    return;
  }
  let bytes = blob;
  if (!bytes) {
    try {
      bytes = (await fetchAttachment(messageId, attachment, false)).blob;
    } catch (error) {
      const status = error instanceof AttachmentFetchError ? error.status : 0;
      toasts.push(
        status === 0
          ? { message: t("attachments.download.network"), durationMs: NETWORK_NOTICE_MS }
          : {
              message: call("files.failureText", { action: "download", status }),
              durationMs: NOTICE_MS,
            },
      );
      return;
    }
  }
  try {
    await saveBlobAs(bytes, attachment.filename || "bijlage");
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    toasts.push({ message: t("attachments.download.failed", { message }), durationMs: NOTICE_MS });
  }
}
