import { beforeAll, describe, expect, it } from "vitest";

import { initEngineForTests } from "../engine/testing";
import { AttachmentHolder, type HolderPlatform } from "./attachments";
import { pastedRecipientText, pasteFiles } from "./paste";

let ids = 0;
const platform: HolderPlatform = {
  now: () => 1700000000000,
  random: (n) => String(++ids).padStart(n, "0"),
  readDataUrl: () => Promise.resolve("data:image/png;base64,AAAA"),
  createObjectUrl: () => "blob:test",
  revokeObjectUrl: () => undefined,
};

const file = (bytes: number, name: string, type: string) =>
  new File([new Uint8Array(bytes)], name, { type });

beforeAll(initEngineForTests);

describe("pasting files into the body", () => {
  it("puts each image's marker on its own line at the selection and attaches the rest", async () => {
    const holder = new AttachmentHolder(platform);
    const text = "Hoi,zie hieronder";
    const { edit, notice } = await pasteFiles(
      [
        file(100, "scherm [1].png", "image/png"),
        file(100, "offerte.pdf", "application/pdf"),
        file(100, "", "image/jpeg"),
      ],
      holder,
      { start: 4, end: 4 },
      () => text,
    );
    const inline = holder.list.filter((a) => a.isInline);
    expect(inline).toHaveLength(2);
    expect(holder.list.filter((a) => !a.isInline).map((a) => a.filename)).toEqual(["offerte.pdf"]);
    expect(edit?.text).toBe(
      `Hoi,\n![scherm  1 .png](cid:${inline[0]!.contentId})\n![bijlage](cid:${inline[1]!.contentId})\nzie hieronder`,
    );
    expect(notice).toEqual({ kind: "inlined", count: 2 });
  });

  it("keeps what was typed while the files were read", async () => {
    const holder = new AttachmentHolder(platform);
    let text = "Eerst";
    const pending = pasteFiles(
      [file(10, "a.png", "image/png")],
      holder,
      { start: 5, end: 5 },
      () => text,
    );
    text = "Eerst en meer";
    const { edit } = await pending;
    expect(edit?.text).toMatch(/^Eerst\n!\[a\.png\]\(cid:.*\)\n en meer$/);
  });

  it.each([
    ["an image that is too large says so", "image/png", { kind: "tooLarge" }, 0],
    ["another file that is too large says nothing", "application/pdf", null, 0],
  ])("%s", async (_name, type, expected, held) => {
    const holder = new AttachmentHolder(platform);
    const result = await pasteFiles(
      [file(26 * 1024 * 1024, "groot", type)],
      holder,
      { start: 0, end: 0 },
      () => "tekst",
    );
    expect(result).toEqual({ edit: null, notice: expected });
    expect(holder.list).toHaveLength(held);
  });

  it("says nothing about a paste of other files alone", async () => {
    const holder = new AttachmentHolder(platform);
    const result = await pasteFiles(
      [file(10, "a.pdf", "application/pdf")],
      holder,
      { start: 0, end: 0 },
      () => "",
    );
    expect(result).toEqual({ edit: null, notice: null });
    expect(holder.list).toHaveLength(1);
  });
});

describe("pasting into a recipient field", () => {
  it.each([
    ["a named address becomes the address", "Jan Jansen <Jan@X.nl>", "jan@x.nl"],
    [
      "a list with quoted names holding commas",
      '"Jansen, Jan" <jan@x.nl>; Piet <piet@y.nl>\nanna@z.nl',
      "jan@x.nl, piet@y.nl, anna@z.nl",
    ],
    ["plain addresses go in as they are", "anna@z.nl, bob@z.nl", null],
  ])("%s", (_name, pasted, expected) => {
    expect(pastedRecipientText(pasted)).toBe(expected);
  });
});
