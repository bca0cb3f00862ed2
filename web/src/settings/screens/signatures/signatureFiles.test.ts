// @vitest-environment jsdom
// Signature files are read only up to their limit; a larger one is refused before it is read.

import { beforeAll, describe, expect, it } from "vitest";

import { initEngineForTests } from "../../../engine/testing";
import { readSignatureFile, SIGNATURE_FILE_LIMIT_BYTES } from "./signatureFiles";

beforeAll(initEngineForTests);

const html = (size: number) => {
  const start = "<p>Ria</p>";
  return new File([start + " ".repeat(size - start.length)], "handtekening.html", {
    type: "text/html",
  });
};

describe("signature files", () => {
  it.each([
    ["at the limit", SIGNATURE_FILE_LIMIT_BYTES, "html"],
    ["one byte past it", SIGNATURE_FILE_LIMIT_BYTES + 1, "error"],
    ["far past it", 20 << 20, "error"],
  ])("an HTML file %s", async (_, size, kind) => {
    const read = await readSignatureFile(html(size));
    expect(read.kind).toBe(kind);
    if (read.kind === "error") expect(read.key).toBe("signatures.file.tooLarge");
  });
});
