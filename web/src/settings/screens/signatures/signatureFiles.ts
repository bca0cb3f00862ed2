// Reading a file the user drops or picks for a signature: HTML and text files are decoded by the
// engine (UTF-16 by its mark, else UTF-8), images up to 600 KB become a data URL.

import { callBytes } from "../../../engine";
import type { TextKey } from "../../../i18n";
import { LOGO_LIMIT_BYTES } from "./signatureOps";

export type SignatureFile =
  | { kind: "html"; text: string }
  | { kind: "image"; dataUrl: string }
  | { kind: "error"; key: TextKey };

const TEXT_NAME = /\.(html?|txt)$/i;
const IMAGE_NAME = /\.(png|jpe?g|webp|gif)$/i;

const IMAGE_TYPE = /^image\/(png|jpeg|webp|gif)$/i;

/** An HTML or text signature file past this is refused before it is read. */
export const SIGNATURE_FILE_LIMIT_BYTES = 1 << 20;

export function isImageFile(file: File): boolean {
  return file.type.startsWith("image/") || IMAGE_NAME.test(file.name);
}

/** The picture kinds that can be a whole signature. */
export function isImportableImage(file: File): boolean {
  return IMAGE_TYPE.test(file.type) || IMAGE_NAME.test(file.name);
}

export function readDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () =>
      typeof reader.result === "string" ? resolve(reader.result) : reject(new Error("read failed"));
    reader.onerror = () => reject(reader.error ?? new Error("read failed"));
    reader.readAsDataURL(file);
  });
}

export async function readSignatureFile(file: File): Promise<SignatureFile> {
  const textType = ["text/html", "text/plain", ""].includes(file.type);
  if (TEXT_NAME.test(file.name) || (textType && !IMAGE_NAME.test(file.name))) {
    if (file.size > SIGNATURE_FILE_LIMIT_BYTES)
      return { kind: "error", key: "signatures.file.tooLarge" };
    let bytes: Uint8Array;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch {
      return { kind: "error", key: "signatures.file.unreadable" };
    }
    const text = callBytes("signatures.decodeFile", bytes, {});
    if (text.trim() === "") return { kind: "error", key: "signatures.file.empty" };
    return { kind: "html", text };
  }
  if (isImageFile(file)) {
    if (file.size > LOGO_LIMIT_BYTES) return { kind: "error", key: "signatures.image.tooLarge" };
    try {
      return { kind: "image", dataUrl: await readDataUrl(file) };
    } catch {
      return { kind: "error", key: "signatures.image.unreadable" };
    }
  }
  return { kind: "error", key: "signatures.file.wrongType" };
}
