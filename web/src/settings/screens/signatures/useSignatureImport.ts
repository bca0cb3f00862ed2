// The import paths of the editor (file, source view, paste) with their notices. A failed import
// leaves the signature as it was.

import { call } from "../../../engine";
import { t, type TextKey } from "../../../i18n";
import { toasts } from "../../../toast/ToastStore";
import { readSignatureFile } from "./signatureFiles";
import { importSignatureHtml } from "./signatureOps";

const WARNING_MS = 5600;

export type ImportSource = "file" | "source" | "paste";

const FAILURE: Record<ImportSource, TextKey> = {
  file: "signatures.import.noHtmlInFile",
  source: "signatures.import.invalidSource",
  paste: "signatures.import.pasteFailed",
};

/** Imports HTML text; true when the signature changed. */
export function importText(id: string, text: string, source: ImportSource): boolean {
  const outcome = importSignatureHtml(id, text);
  if (!outcome.ok) {
    toasts.push({ message: t(FAILURE[source]), durationMs: WARNING_MS });
    return false;
  }
  for (const warning of outcome.warnings) toasts.push({ message: warning, durationMs: WARNING_MS });
  toasts.push({ message: t("signatures.import.done"), durationMs: 3200 });
  return true;
}

/** Imports a file: HTML or text as HTML, an image (up to 600 KB) as an image signature. */
export async function importFile(id: string, file: File): Promise<boolean> {
  const read = await readSignatureFile(file);
  if (read.kind === "error") {
    toasts.push({ message: t(read.key), durationMs: WARNING_MS });
    return false;
  }
  if (read.kind === "html") return importText(id, read.text, "file");
  const html = call("signatures.imageHtml", { dataUrl: read.dataUrl });
  const outcome = importSignatureHtml(id, html);
  if (!outcome.ok) {
    toasts.push({ message: t("signatures.image.unprocessable"), durationMs: WARNING_MS });
    return false;
  }
  toasts.push({ message: t("signatures.image.imported"), durationMs: 3200 });
  return true;
}
