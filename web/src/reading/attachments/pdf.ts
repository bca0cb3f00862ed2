// PDF pages drawn with pdf.js, loaded on first use. The parser runs in pdf.js's own worker and
// never evaluates code from the file (isEvalSupported: false).

import type * as PdfLib from "pdfjs-dist";
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";

type PdfJs = typeof PdfLib;
type PdfDocument = Awaited<ReturnType<PdfJs["getDocument"]>["promise"]>;

let loading: Promise<PdfJs> | null = null;

function pdfjs(): Promise<PdfJs> {
  loading ??= import("pdfjs-dist")
    .then((lib) => {
      lib.GlobalWorkerOptions.workerSrc = workerUrl;
      // One worker for every document, started with the library so its code loads while the
      // file is still being fetched.
      try {
        lib.GlobalWorkerOptions.workerPort = new Worker(workerUrl, { type: "module" });
      } catch {
        // The library starts its own worker from workerSrc.
      }
      return lib;
    })
    .catch((error: unknown) => {
      loading = null;
      throw error;
    });
  return loading;
}

/** Starts loading the library and its worker ahead of a first document. */
export function preparePdf(): void {
  pdfjs().catch(() => {
    // Tried again when a document is opened.
  });
}

/** True when "%PDF" starts within the first 8192 bytes (files under 5 bytes never). */
export function looksLikePdf(bytes: Uint8Array): boolean {
  if (bytes.length < 5) return false;
  const end = Math.min(bytes.length - 3, 8192);
  for (let i = 0; i < end; i += 1) {
    if (
      bytes[i] === 0x25 &&
      bytes[i + 1] === 0x50 &&
      bytes[i + 2] === 0x44 &&
      bytes[i + 3] === 0x46
    )
      return true;
  }
  return false;
}

export async function openPdf(bytes: Uint8Array, systemFonts = false): Promise<PdfDocument> {
  const lib = await pdfjs();
  // pdf.js takes the buffer over; the caller keeps its copy.
  return lib.getDocument({
    data: bytes.slice(),
    isEvalSupported: false,
    useSystemFonts: systemFonts,
    enableXfa: false,
    stopAtErrors: false,
  }).promise;
}

/** Draws one page into `canvas`, `width` CSS pixels wide (sharp on dense screens). */
export async function drawPage(
  doc: PdfDocument,
  number: number,
  canvas: HTMLCanvasElement,
  width: number,
): Promise<void> {
  const page = await doc.getPage(number);
  const base = page.getViewport({ scale: 1 });
  const ratio = Math.min(window.devicePixelRatio || 1, 2);
  const viewport = page.getViewport({ scale: (width / base.width) * ratio });
  canvas.width = Math.max(1, Math.floor(viewport.width));
  canvas.height = Math.max(1, Math.floor(viewport.height));
  canvas.style.width = `${Math.floor(viewport.width / ratio)}px`;
  await page.render({ canvas, viewport }).promise;
  page.cleanup();
}

async function firstPageJpeg(bytes: Uint8Array, box: number, systemFonts: boolean): Promise<Blob> {
  const doc = await openPdf(bytes, systemFonts);
  try {
    const page = await doc.getPage(1);
    const base = page.getViewport({ scale: 1 });
    const scale = Math.min(box / base.width, box / base.height, 2);
    const viewport = page.getViewport({ scale });
    const canvas = document.createElement("canvas");
    canvas.width = Math.max(1, Math.floor(viewport.width));
    canvas.height = Math.max(1, Math.floor(viewport.height));
    const context = canvas.getContext("2d");
    if (!context) throw new Error("no canvas");
    // JPEG has no transparency: a page without a background is white, as on paper.
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, canvas.width, canvas.height);
    await page.render({ canvas, viewport }).promise;
    return await new Promise<Blob>((resolve, reject) =>
      canvas.toBlob(
        (blob) => (blob ? resolve(blob) : reject(new Error("no image"))),
        "image/jpeg",
        0.85,
      ),
    );
  } finally {
    void doc.destroy();
  }
}

/** Page 1 as a JPEG fitted in a `box`-pixel square; a second try uses the system's fonts. */
export async function renderFirstPage(bytes: Uint8Array, box: number): Promise<Blob | null> {
  if (!looksLikePdf(bytes)) return null;
  try {
    return await firstPageJpeg(bytes, box, false);
  } catch {
    return firstPageJpeg(bytes, box, true).catch(() => null);
  }
}
