// @vitest-environment jsdom
// Where an attachment opens in a window of its own: only passive types as the window's document.

import { afterEach, describe, expect, it, vi } from "vitest";

import { openInTab, printInTab, type TabPlan, tabPlan } from "./tabs";

afterEach(() => {
  delete window.__TARVEL_HOST__;
  vi.restoreAllMocks();
});

describe("attachment types and where they open", () => {
  it.each<[string, TabPlan]>([
    ["image/png", "direct"],
    ["image/jpeg", "direct"],
    ["application/pdf", "direct"],
    ["text/plain", "direct"],
    ["text/plain; charset=utf-8", "direct"],
    ["audio/mpeg", "direct"],
    ["video/mp4", "direct"],
    ["image/svg+xml", "frame"],
    ["text/html", "frame"],
    ["application/xhtml+xml", "frame"],
    ["text/xml", "frame"],
    ["text/xsl", "frame"],
    ["application/xml", "frame"],
    ["application/rss+xml", "frame"],
    ["text/javascript", "frame"],
    ["application/javascript", "frame"],
    ["application/json", "frame"],
    ["text/css", "frame"],
    ["text/calendar", "frame"],
    ["TEXT/HTML", "frame"],
    ["application/zip", "download"],
    ["application/octet-stream", "download"],
    ["application/vnd.openxmlformats-officedocument.wordprocessingml.document", "download"],
    ["application/x-shockwave-flash", "download"],
    ["", "download"],
  ])("%s → %s", (type, plan) => {
    expect(tabPlan(type)).toBe(plan);
  });

  it("never makes an active type the document of the new window", () => {
    const win = window; // stands in for the new window
    const open = vi.spyOn(window, "open").mockReturnValue(win);
    URL.createObjectURL = () => "blob:x";
    URL.revokeObjectURL = () => undefined;
    openInTab(new Blob(["<x/>"], { type: "text/xsl" }), "opmaak.xsl");
    expect(open).toHaveBeenCalledWith("", "_blank");
    expect(win.document.querySelector("iframe")?.getAttribute("sandbox")).toBe("");
    openInTab(new Blob(["x"], { type: "image/png" }), "foto.png");
    expect(open).toHaveBeenLastCalledWith("blob:x", "_blank");
  });

  it("in the desktop window asks the host for a window of its own; documents go as text", async () => {
    const calls: { cmd: string; args: unknown }[] = [];
    window.__TARVEL_HOST__ = {
      invoke: (cmd, args) => {
        calls.push({ cmd, args });
        return Promise.resolve(null);
      },
      listen: () => Promise.resolve(() => Promise.resolve()),
    };
    const open = vi.spyOn(window, "open");
    expect(openInTab(new Blob([new Uint8Array([1, 2])], { type: "image/png" }), "foto.png")).toBe(
      true,
    );
    expect(printInTab(new Blob(["<p>x</p>"], { type: "text/html" }), "brief.html")).toBe(true);
    await vi.waitFor(() => expect(calls).toHaveLength(2));
    expect(calls[0]).toEqual({
      cmd: "open_file_window",
      args: { title: "foto.png", type: "image/png", contents: [1, 2], print: false },
    });
    expect(calls[1]?.args).toMatchObject({ title: "brief.html", type: "text/plain", print: true });
    expect(open).not.toHaveBeenCalled();
  });
});
