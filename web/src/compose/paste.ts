// Pasting into a composer: files on the clipboard become attachments, images among them become
// inline images whose markers go into the text where the selection was; pasted "Name <address>"
// text in a recipient field becomes the addresses.

import { call } from "../engine";
import type { AttachmentHolder } from "./attachments";
import type { TextEdit } from "./engineTypes";

export type PasteNotice = { kind: "tooLarge" } | { kind: "inlined"; count: number };

export interface PastedFiles {
  /** The text with the markers, or null when no image went in. */
  edit: TextEdit | null;
  notice: PasteNotice | null;
}

/** The files of a clipboard; empty when the paste is plain text. */
export function clipboardFiles(data: DataTransfer | null): File[] {
  if (!data) return [];
  return [...data.items].flatMap((item) => {
    const file = item.kind === "file" ? item.getAsFile() : null;
    return file ? [file] : [];
  });
}

/**
 * Holds the pasted files and places the images' markers at the selection of the moment of
 * pasting; `currentText` is read when the files are held, so typing meanwhile is kept.
 */
export async function pasteFiles(
  files: readonly File[],
  holder: AttachmentHolder,
  selection: { start: number; end: number },
  currentText: () => string,
): Promise<PastedFiles> {
  const images = files.filter((f) => f.type.startsWith("image/"));
  const others = files.filter((f) => !f.type.startsWith("image/"));
  await Promise.all(others.map((f) => holder.add(f)));
  const added = (await Promise.all(images.map((f) => holder.addInline(f)))).flatMap((a) =>
    a?.contentId ? [a] : [],
  );
  // A paste of other files alone says nothing: only images report that they were too large.
  if (added.length === 0) {
    return { edit: null, notice: images.length > 0 ? { kind: "tooLarge" } : null };
  }
  const markers = added.map((a) =>
    call("compose.inlineMarker", { filename: a.filename, contentId: a.contentId ?? "" }),
  );
  const edit = call("compose.insertMarkers", {
    text: currentText(),
    selectionStart: selection.start,
    selectionEnd: selection.end,
    markers,
  });
  return { edit, notice: { kind: "inlined", count: added.length } };
}

/** The text a recipient field takes from a paste; null when the paste may go in as it is. */
export function pastedRecipientText(text: string): string | null {
  const replaced = call("compose.pastedRecipients", { text });
  return replaced === text ? null : replaced;
}
