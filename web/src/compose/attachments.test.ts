import { beforeAll, describe, expect, it } from "vitest";

import { initEngineForTests } from "../engine/testing";
import { AttachmentHolder, type HolderPlatform } from "./attachments";

const KIB = 1024;
const MIB = 1024 * KIB;

function fakePlatform() {
  let urls = 0;
  let picks = 0;
  const revoked: string[] = [];
  const platform: HolderPlatform = {
    now: () => 1700000000000,
    random: (n) => String.fromCharCode(97 + picks++).repeat(n),
    readDataUrl: (file) => Promise.resolve(`data:${file.type};base64,AAAA`),
    createObjectUrl: () => `blob:test/${++urls}`,
    revokeObjectUrl: (url) => revoked.push(url),
  };
  return { platform, revoked };
}

const file = (bytes: number, name = "x.bin", type = "") =>
  new File([new Uint8Array(bytes)], name, { type });

beforeAll(initEngineForTests);

describe("AttachmentHolder", () => {
  it.each([
    ["a 200 KB file is held as data URL", 200 * 1000, "dataUrl"],
    ["256 KiB exactly is still a data URL", 256 * KIB, "dataUrl"],
    ["a 300 KB file is held behind an object URL", 300 * 1000, "objectUrl"],
    ["25 MiB exactly is accepted", 25 * MIB, "objectUrl"],
    ["one byte over 25 MiB is refused", 25 * MIB + 1, null],
    ["a 30 MB file is refused", 30 * 1000 * 1000, null],
  ])("%s", async (_name, bytes, held) => {
    const holder = new AttachmentHolder(fakePlatform().platform);
    const added = await holder.add(file(bytes));
    if (held === null) {
      expect(added).toBeNull();
      expect(holder.list).toHaveLength(0);
    } else {
      expect(added?.[held as "dataUrl" | "objectUrl"]).toBeTruthy();
      expect(holder.list).toEqual([added]);
    }
  });

  it("names files and inline images as the composer's records", async () => {
    const holder = new AttachmentHolder(fakePlatform().platform);
    const plain = await holder.add(file(10, ""));
    const image = await holder.addInline(file(10, "shot.png", "image/png"));
    expect(plain).toMatchObject({
      id: "att-1700000000000-aaaaa",
      filename: "bijlage",
      mimeType: "application/octet-stream",
      sizeBytes: 10,
      isInline: false,
    });
    expect(plain?.contentId).toBeUndefined();
    expect(image).toMatchObject({
      isInline: true,
      contentId: "inline-1700000000000-cccccccc@tarvel",
      dataUrl: "data:image/png;base64,AAAA",
    });
  });

  it("releases object URLs when a file is removed, replaced or cleared", async () => {
    const { platform, revoked } = fakePlatform();
    const holder = new AttachmentHolder(platform);
    const big = [
      await holder.add(file(MIB)),
      await holder.add(file(MIB)),
      await holder.add(file(MIB)),
    ];
    const small = await holder.add(file(10));
    holder.remove(big[0]!.id);
    expect(revoked).toEqual(["blob:test/1"]);
    holder.hydrate([big[1]!, small!]);
    expect(revoked).toEqual(["blob:test/1", "blob:test/3"]);
    holder.clear();
    expect(revoked).toEqual(["blob:test/1", "blob:test/3", "blob:test/2"]);
    expect(holder.list).toEqual([]);
  });
});
