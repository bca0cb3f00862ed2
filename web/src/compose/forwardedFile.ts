// A file of the forwarded message opened from its chip: the provider's own link when the browser
// can open it, else the bytes from the service in a window of their own.

import { call } from "../engine";
import { openExternal } from "../host";
import { type Attachment, AttachmentFetchError, currentMailProvider } from "../mail";
import { labelled, openInTab, usableProviderLink } from "../reading";
import { toasts } from "../toast/ToastStore";

const FAILED_MS = 4000;

export async function openForwardedFile(messageId: string, file: Attachment): Promise<void> {
  const link = usableProviderLink(file);
  if (link) {
    await openExternal(link);
    return;
  }
  try {
    const fetched = await currentMailProvider().getAttachment(messageId, file.id, {
      inline: false,
    });
    openInTab(labelled(file, fetched), file.filename);
  } catch (error) {
    const status = error instanceof AttachmentFetchError ? error.status : 0;
    toasts.push({
      message: call("files.failureText", { action: "open", status }),
      durationMs: FAILED_MS,
    });
  }
}
