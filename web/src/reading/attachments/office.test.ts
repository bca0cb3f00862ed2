// Office files are checked before their library unpacks them: a ZIP bomb never reaches a worker.

import { beforeAll, describe, expect, it } from "vitest";

import { initEngineForTests } from "../../engine/testing";
import { convertWord, readSheets } from "./office";

beforeAll(initEngineForTests);

async function deflateRaw(data: Uint8Array<ArrayBuffer>): Promise<Uint8Array> {
  const stream = new Blob([data]).stream().pipeThrough(new CompressionStream("deflate-raw"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

/** A ZIP of one deflated entry, as an archiver writes it (CRC left 0: nothing here checks it). */
async function zipOf(name: string, content: Uint8Array<ArrayBuffer>): Promise<ArrayBuffer> {
  const packed = await deflateRaw(content);
  const fileName = new TextEncoder().encode(name);
  const localSize = 30 + fileName.length + packed.length;
  const centralSize = 46 + fileName.length;
  const file = new Uint8Array(localSize + centralSize + 22);
  const view = new DataView(file.buffer);
  // The fields local and central headers share, from version needed to name length.
  const common = (at: number) => {
    view.setUint16(at, 20, true);
    view.setUint16(at + 4, 8, true);
    view.setUint32(at + 14, packed.length, true);
    view.setUint32(at + 18, content.length, true);
    view.setUint16(at + 22, fileName.length, true);
  };
  view.setUint32(0, 0x04034b50, true);
  common(4);
  file.set(fileName, 30);
  file.set(packed, 30 + fileName.length);
  view.setUint32(localSize, 0x02014b50, true);
  common(localSize + 6);
  file.set(fileName, localSize + 46);
  const end = localSize + centralSize;
  view.setUint32(end, 0x06054b50, true);
  view.setUint16(end + 8, 1, true);
  view.setUint16(end + 10, 1, true);
  view.setUint32(end + 12, centralSize, true);
  view.setUint32(end + 16, localSize, true);
  return file.buffer;
}

describe("Office files before their library", () => {
  it("refuses a bomb with the engine's Dutch text, before any worker starts", async () => {
    const bomb = await zipOf("xl/worksheets/sheet1.xml", new Uint8Array(80 << 20).fill(0x20));
    await expect(readSheets(bomb, false)).rejects.toThrow(
      "Uitgepakt wordt dit bestand groter dan 64 MB",
    );
    const dense = await zipOf("word/document.xml", new Uint8Array(4 << 20).fill(0x30));
    await expect(convertWord(dense)).rejects.toThrow("verdacht sterk ingepakt");
    await expect(convertWord(new TextEncoder().encode("geen zip").buffer)).rejects.toThrow(
      "Niet een geldig ZIP-bestand",
    );
  });
});
