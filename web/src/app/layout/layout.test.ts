import { describe, expect, it } from "vitest";

import { checkWelcomePassword, welcomeName } from "../../session/welcome/welcomeFlag";
import { documentTitle } from "../navigation/documentTitle";
import { downloadAddress, downloadPlatform, linuxBuildIn } from "./DesktopDownloadCard";
import { mailboxAccent } from "./mailboxAccent";
import { reconnectedText } from "./OfflineNotice";

describe("shell texts and small rules", () => {
  it.each([
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "Win32", "windows"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "MacIntel", "mac"],
    ["Mozilla/5.0 (X11; Linux x86_64)", "Linux x86_64", "linux"],
    ["Mozilla/5.0 (Linux; Android 14; Pixel 8)", "Linux armv81", "mac"],
    // "darwin" contains "win", but the Mac wins.
    ["Mozilla/5.0 (Macintosh) Darwin", "MacIntel", "mac"],
  ])("user agent %j on %j downloads for %s", (agent, platform, expected) => {
    expect(downloadPlatform(agent, platform)).toBe(expected);
  });

  it.each([
    [undefined, "windows", "/downloads/Tarvel-windows-x64-setup.exe"],
    ["   ", "mac", "/downloads/Tarvel-macos-arm64.dmg"],
    [" https://get.example/tarvel ", "mac", "https://get.example/tarvel"],
    [" https://get.example/tarvel ", "linux", "https://get.example/tarvel"],
    [undefined, "linux", "https://example.nl/downloads/tarvel-1.2.0-linux-x86_64"],
  ] as const)("download setting %j for %s is %j", (setting, platform, address) => {
    const linuxBuild = "https://example.nl/downloads/tarvel-1.2.0-linux-x86_64";
    expect(downloadAddress(setting, platform, linuxBuild)).toBe(address);
  });

  const BASE = "http://localhost:8787/downloads/latest.json";
  const manifest = (url: unknown) => ({ version: "1.2.0", platforms: { "linux-x86_64": { url } } });
  it.each<[string, unknown, string | null]>([
    ["an absolute address", manifest("https://dl.example/t-1.2.0"), "https://dl.example/t-1.2.0"],
    ["a relative address", manifest("t-1.2.0"), "http://localhost:8787/downloads/t-1.2.0"],
    ["no Linux entry", { platforms: { "windows-x86_64": { url: "w.exe" } } }, null],
    ["a script address", manifest("javascript:alert(1)"), null],
    ["an address that is no text", manifest(7), null],
    ["no manifest", null, null],
  ])("the Linux build of a manifest with %s", (_case, body, address) => {
    expect(linuxBuildIn(body, BASE)).toBe(address);
  });

  it("offers no Linux download while the manifest names none", () => {
    expect(downloadAddress(undefined, "linux", null)).toBeNull();
  });

  it.each([
    [0, "Verbinding hersteld."],
    [1, "Verbinding hersteld — 1 actie synchroniseren…"],
    [2, "Verbinding hersteld — 2 acties synchroniseren…"],
  ])("reconnect notice with %i pending: %j", (pending, text) => {
    expect(reconnectedText(pending)).toBe(text);
  });

  it.each([
    [true, 3, "(3) Tarvel"],
    [true, 0, "Tarvel"],
    [false, 7, "Tarvel"],
  ])("title with badge %s and %i unread: %j", (badge, unread, title) => {
    expect(documentTitle(badge, unread)).toBe(title);
  });

  it.each([
    [" #22d3ee ", "#22d3ee"],
    ["", "#14b8a6"],
    [null, "#14b8a6"],
  ])("accent of %j is %j", (color, accent) => {
    expect(mailboxAccent(color)).toBe(accent);
  });

  it.each([
    ["Anna de Vries", "anna@example.nl", "Anna"],
    [undefined, "piet.jansen@example.nl", "piet.jansen"],
    ["   ", "kees@example.nl", "kees"],
    [undefined, "", ""],
  ])("welcome name of %j <%s> is %j", (displayName, email, name) => {
    expect(welcomeName(displayName, email)).toBe(name);
  });

  it.each([
    ["", "", "skip"],
    ["   ", "x", "skip"],
    ["kort", "kort", "tooShort"],
    ["geheim123", "geheim124", "mismatch"],
    [" geheim123 ", "geheim123", "ok"],
  ])("welcome password %j / %j: %s", (password, confirmation, result) => {
    expect(checkWelcomePassword(password, confirmation)).toBe(result);
  });
});
