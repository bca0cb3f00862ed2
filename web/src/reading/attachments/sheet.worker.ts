// Reads a workbook (XLSX, XLS, ODS, CSV) away from the interface's thread: a hostile file can
// only stall or crash this worker. Rows come back as formatted text, cut to what the preview
// shows plus one row, so the caller knows when rows were cut.

import { CFB, type ParsingOptions, read, utils, type WorkBook } from "@e965/xlsx";

interface Container {
  FullPaths: string[];
}
interface ContainerApi {
  read(data: Uint8Array, options: { type: "array" }): Container;
  write(container: Container, options: { fileType: "zip"; type: "array" }): ArrayBuffer | number[];
  utils: { cfb_add(container: Container, name: string, content: Uint8Array): void };
}

const STYLES =
  '<?xml version="1.0" encoding="UTF-8"?><office:document-styles ' +
  'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" office:version="1.2"/>';

/**
 * The reader insists on styles.xml in an OpenDocument file, which the format leaves optional;
 * such a file is read again with an empty one added.
 */
function readBook(input: string | Uint8Array, options: ParsingOptions): WorkBook {
  try {
    return read(input, options);
  } catch (error) {
    if (typeof input === "string" || !String(error).includes("styles.xml")) throw error;
    const api = CFB as ContainerApi;
    const container = api.read(input, { type: "array" });
    if (container.FullPaths.some((path) => path.endsWith("/styles.xml"))) throw error;
    api.utils.cfb_add(container, "styles.xml", new TextEncoder().encode(STYLES));
    const rebuilt = api.write(container, { fileType: "zip", type: "array" });
    return read(new Uint8Array(rebuilt), options);
  }
}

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
    const book = readBook(input, {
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
