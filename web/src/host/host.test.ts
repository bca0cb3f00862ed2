// @vitest-environment jsdom
// The interface side of the host bridge, against a stand-in for the page object the host installs.

import { afterEach, describe, expect, it, vi } from "vitest";

import type { HostBridge } from "./index";
import { confirmDialog, HostError, invoke, isDesktopHost, openExternal, saveBlobAs } from "./index";

interface Call {
  cmd: string;
  args: unknown;
}

function installHost(answers: Record<string, (args: unknown) => unknown>): Call[] {
  const calls: Call[] = [];
  const host: HostBridge = {
    invoke: (cmd, args) => {
      calls.push({ cmd, args });
      const answer = answers[cmd];
      // The real page object rejects with the host's text, not an Error.
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
      if (!answer) return Promise.reject(`command "${cmd}" is not allowed`);
      return Promise.resolve(answer(args));
    },
    listen: () => Promise.resolve(() => Promise.resolve()),
  };
  window.__TARVEL_HOST__ = host;
  return calls;
}

afterEach(() => {
  delete window.__TARVEL_HOST__;
  vi.restoreAllMocks();
});

describe("in the desktop host", () => {
  it("saves the exact bytes to the chosen path", async () => {
    const calls = installHost({
      "plugin:dialog|save": () => "/home/an/rapport.pdf",
      save_file: () => null,
    });
    expect(isDesktopHost()).toBe(true);
    const saved = await saveBlobAs(new Blob([new Uint8Array([0, 127, 255])]), "rapport.pdf");
    expect(saved).toBe(true);
    expect(calls).toEqual([
      { cmd: "plugin:dialog|save", args: { options: { defaultPath: "rapport.pdf" } } },
      { cmd: "save_file", args: { path: "/home/an/rapport.pdf", contents: [0, 127, 255] } },
    ]);
  });

  it("a cancelled save dialog returns false and calls no command", async () => {
    const calls = installHost({ "plugin:dialog|save": () => null });
    expect(await saveBlobAs(new Blob(["x"]), "a.txt")).toBe(false);
    expect(calls.map((c) => c.cmd)).toEqual(["plugin:dialog|save"]);
  });

  it("a failed write reaches the caller with the host's text", async () => {
    installHost({
      "plugin:dialog|save": () => "/ro/a.txt",
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
      save_file: () => Promise.reject("Permission denied (os error 13)"),
    });
    await expect(saveBlobAs(new Blob(["x"]), "a.txt")).rejects.toEqual(
      new HostError("Permission denied (os error 13)"),
    );
  });

  it.each([
    ["Ok", true],
    ["Cancel", false],
  ])("confirmDialog answers %s as %s", async (label, expected) => {
    const calls = installHost({ "plugin:dialog|message": () => label });
    expect(await confirmDialog("Alles terugzetten?")).toBe(expected);
    expect(calls[0]?.args).toEqual({
      message: "Alles terugzetten?",
      buttons: "OkCancel",
      kind: "warning",
    });
  });

  it("opens addresses through the opener and reports refusals", async () => {
    const calls = installHost({ "plugin:opener|open_url": () => null });
    await openExternal("https://example.com/");
    expect(calls).toEqual([
      { cmd: "plugin:opener|open_url", args: { url: "https://example.com/" } },
    ]);
    await expect(invoke("plugin:app|version")).rejects.toThrow(
      'command "plugin:app|version" is not allowed',
    );
  });
});

describe("in a plain browser", () => {
  it("has no host and opens a new tab without opener or referrer", async () => {
    expect(isDesktopHost()).toBe(false);
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    await openExternal("https://example.com/x");
    expect(open).toHaveBeenCalledWith("https://example.com/x", "_blank", "noopener,noreferrer");
    await expect(invoke("plugin:app|version")).rejects.toBeInstanceOf(HostError);
  });

  it("downloads through a temporary object address that is released", async () => {
    const create = vi.fn(() => "blob:x");
    const revoke = vi.fn();
    Object.assign(URL, { createObjectURL: create, revokeObjectURL: revoke });
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(() => {});
    expect(await saveBlobAs(new Blob(["x"]), "notitie.txt")).toBe(true);
    expect(click).toHaveBeenCalledOnce();
    expect(revoke).toHaveBeenCalledWith("blob:x");
  });

  it("confirmDialog uses the browser's confirm", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(false);
    expect(await confirmDialog("Verwijderen?")).toBe(false);
  });
});
