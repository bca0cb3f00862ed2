// What both composers share: the body with its tools, the held files, pasting images into the
// text, removing an inline image with its markers, and dropping files.

import { type ClipboardEvent, useCallback } from "react";

import { call } from "../engine";
import { t } from "../i18n";
import { toasts } from "../toast/ToastStore";
import { useAttachmentHolder } from "./attachments";
import { useFileDrop } from "./DropOverlay";
import { clipboardFiles, pasteFiles, type PasteNotice } from "./paste";
import type { ComposeAttachment } from "./types";
import { useBody } from "./useBody";

const TOO_LARGE_MS = 2800;
const INLINED_MS = 2200;

function noticeText(notice: PasteNotice): { message: string; durationMs: number } {
  if (notice.kind === "tooLarge")
    return { message: t("compose.imageTooLarge"), durationMs: TOO_LARGE_MS };
  return {
    message:
      notice.count === 1
        ? t("compose.imageInlined")
        : t("compose.imagesInlined", { count: notice.count }),
    durationMs: INLINED_MS,
  };
}

export function useComposer(initialBody: string) {
  const body = useBody(initialBody);
  const [holder, attachments] = useAttachmentHolder();
  // The text as it stands at the moment of reading (a paste finishes after its event).
  const currentText = useCallback(() => body.field.current?.value ?? "", [body.field]);

  const onPaste = useCallback(
    (event: ClipboardEvent<HTMLTextAreaElement>) => {
      const files = clipboardFiles(event.clipboardData);
      if (files.length === 0) return;
      event.preventDefault();
      const selection = body.selection();
      void pasteFiles(files, holder, selection, currentText).then(({ edit, notice }) => {
        if (edit) body.applyEdit(edit);
        if (notice) toasts.push(noticeText(notice));
      });
    },
    [body, holder, currentText],
  );

  const removeAttachment = useCallback(
    (a: ComposeAttachment) => {
      holder.remove(a.id);
      if (a.isInline && a.contentId) {
        body.setText(
          call("compose.removeInlineMarkers", { text: currentText(), contentId: a.contentId }),
        );
      }
    },
    [body, holder, currentText],
  );

  const addFiles = useCallback(
    (files: readonly File[]) => {
      for (const file of files) void holder.add(file);
    },
    [holder],
  );

  const drop = useFileDrop(addFiles);
  return { body, holder, attachments, onPaste, removeAttachment, addFiles, drop };
}

export type Composer = ReturnType<typeof useComposer>;
