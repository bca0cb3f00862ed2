// @vitest-environment jsdom
// The attachments under a message: only real files get cards, and a message that should have
// files but lists none fetches them once, says what went wrong, and can ask again.

import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../../engine/testing";
import { type Attachment, demoMailProvider, type Message } from "../../mail";
import { cleanup, click, render } from "../../ui/renderForTest";
import { ReceivedAttachments } from "./ReceivedAttachments";

beforeAll(initEngineForTests);
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const logo: Attachment = {
  id: "a1",
  filename: "image001.png",
  mimeType: "image/png",
  sizeBytes: 12_000,
};
const archive: Attachment = {
  id: "a2",
  filename: "offerte-2024.zip",
  mimeType: "application/zip",
  sizeBytes: 20_480,
};

const message = (id: string, attachments: Attachment[]) =>
  ({ id, attachments, bodyHtml: "", bodyText: "" }) as unknown as Message;

const settle = () => act(() => new Promise((done) => setTimeout(done, 0)));
const text = (root: HTMLElement) => root.textContent ?? "";

describe("received attachments", () => {
  it("lists only the real files, with their size", () => {
    const root = render(
      <ReceivedAttachments message={message("m1", [logo, archive])} expectAttachments />,
    );
    expect(text(root)).toContain("Bijlagen · 1 bestand");
    expect(root.querySelectorAll(".attachment-card")).toHaveLength(1);
    expect(text(root)).toContain("offerte-2024.zip");
    expect(text(root)).toContain("20.0 kB");
  });

  it("shows nothing for layout images alone, or when no files are expected", () => {
    const refetch = vi.spyOn(demoMailProvider(), "refetchMailContent");
    const onlyLogo = render(
      <ReceivedAttachments message={message("m2", [logo])} expectAttachments />,
    );
    const none = render(
      <ReceivedAttachments message={message("m3", [])} expectAttachments={false} />,
    );
    expect(onlyLogo.childElementCount + none.childElementCount).toBe(0);
    expect(refetch).not.toHaveBeenCalled();
  });

  it("fetches a missing list once, reports a failure and asks again on request", async () => {
    const refetch = vi
      .spyOn(demoMailProvider(), "refetchMailContent")
      .mockRejectedValueOnce(new Error("offline"))
      .mockResolvedValueOnce(message("m4", [logo, archive]));
    const root = render(<ReceivedAttachments message={message("m4", [])} expectAttachments />);
    expect(text(root)).toContain("Bijlagen ophalen uit Outlook…");
    await settle();
    expect(text(root)).toContain("Ophalen mislukte.");
    expect(refetch).toHaveBeenCalledTimes(1);

    click(root.querySelector("button"));
    expect(text(root)).toContain("Bezig…");
    await settle();
    expect(refetch).toHaveBeenCalledTimes(2);
    expect(text(root)).toContain("Bijlagen · 1 bestand");
  });
});
