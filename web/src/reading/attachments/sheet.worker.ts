// Reads a workbook (XLSX, XLS, ODS, CSV) away from the interface's thread: a hostile file can
// only stall or crash this worker. Rows come back as formatted text, cut to what the preview
// shows plus one row, so the caller knows when rows were cut.

import { read, utils } from "@e965/xlsx";

/** Cells come formatted (raw: false), so anything else is an empty or odd cell. */
function cellText(cell: unknown): string {
  if (typeof cell === "string") return cell;
  if (typeof cell === "number" || typeof cell === "boolean") return String(cell);
  if (cell instanceof Date) return cell.toISOString();
  return "";
}

interface Request {
  bytes: ArrayBuffer;
  /** CSV: read as UTF-8 text (as bytes the reader would take it for Latin-1). */
  csv: boolean;
  maxRows: number;
  maxColumns: number;
}

self.onmessage = (event: MessageEvent<Request>) => {
  const { bytes, csv, maxRows, maxColumns } = event.data;
  try {
    const input = csv ? new TextDecoder("utf-8").decode(bytes) : new Uint8Array(bytes);
    const book = read(input, {
      type: csv ? "string" : "array",
      cellDates: true,
      sheetRows: maxRows + 1,
      dense: true,
    });
    const names = book.SheetNames.length > 0 ? book.SheetNames : ["Sheet1"];
    const sheets = names.map((name) => {
      const sheet = book.Sheets[name];
      if (!sheet) return { name };
      const rows = utils.sheet_to_json<unknown[]>(sheet, {
        header: 1,
        raw: false,
        defval: "",
        blankrows: true,
      });
      return {
        name,
        rows: rows.slice(0, maxRows + 1).map((row) => row.slice(0, maxColumns).map(cellText)),
      };
    });
    self.postMessage({ sheets });
  } catch (error) {
    self.postMessage({ error: error instanceof Error ? error.message : String(error) });
  }
};
