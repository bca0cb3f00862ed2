// Spreadsheets and Word documents are read in workers with a time limit; a worker that fails,
// crashes or runs too long is ended and its file gets the viewer's fallback.

import { call, callBytes, fileLimits } from "../../engine";

const TIME_LIMIT_MS = 20_000;

function inWorker<T>(worker: Worker, message: unknown, transfer: Transferable[]): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => {
      worker.terminate();
      reject(new Error("Het bestand is te zwaar om hier te tonen."));
    }, TIME_LIMIT_MS);
    const finish = () => {
      clearTimeout(timer);
      worker.terminate();
    };
    worker.onmessage = (event: MessageEvent<T & { error?: string }>) => {
      finish();
      if (event.data.error !== undefined) reject(new Error(event.data.error));
      else resolve(event.data);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      finish();
      reject(new Error(event.message || "worker"));
    };
    worker.postMessage(message, transfer);
  });
}

const isZip = (bytes: Uint8Array) =>
  bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 0x03 && bytes[3] === 0x04;

/**
 * A ZIP-based Office file is unpacked whole by its library: its directory's declared sizes are
 * checked first, so a ZIP bomb is refused (thrown, with the engine's Dutch text) before it starts.
 */
function checkUnpackable(bytes: ArrayBuffer, mustBeZip: boolean): void {
  const view = new Uint8Array(bytes);
  if (mustBeZip || isZip(view)) callBytes("files.checkOfficeZip", view, {});
}

export interface SheetPreview {
  name: string;
  html: string;
}

/** One HTML table fragment per sheet (the engine writes them: limits, notes, escaping). */
export async function readSheets(bytes: ArrayBuffer, csv: boolean): Promise<SheetPreview[]> {
  if (!csv) checkUnpackable(bytes, false);
  const worker = new Worker(new URL("./sheet.worker.ts", import.meta.url), { type: "module" });
  const { sheets } = await inWorker<{ sheets: { name: string; rows?: string[][] }[] }>(
    worker,
    { bytes, csv, maxRows: fileLimits.sheetMaxRows, maxColumns: fileLimits.sheetMaxColumns },
    [bytes],
  );
  return sheets.map((sheet) => ({
    name: sheet.name,
    html: call("files.sheetFragment", {
      name: sheet.name,
      sheetCount: sheets.length,
      ...(sheet.rows ? { rows: sheet.rows } : {}),
    }),
  }));
}

/** The document as HTML, not yet sanitised. */
export async function convertWord(bytes: ArrayBuffer): Promise<string> {
  checkUnpackable(bytes, true);
  const worker = new Worker(new URL("./docx.worker.ts", import.meta.url), { type: "module" });
  const { html } = await inWorker<{ html: string }>(worker, bytes, [bytes]);
  return html;
}
