import { useEffect, useState } from "react";

import { isDesktopHost } from "../../host";

declare global {
  interface ImportMetaEnv {
    readonly VITE_TARVEL_DESKTOP_DOWNLOAD_URL?: string;
  }
}

export type DownloadPlatform = "windows" | "mac" | "linux";

export function downloadPlatform(userAgent: string, platform: string): DownloadPlatform {
  const text = `${userAgent} ${platform}`.toLowerCase();
  if (text.includes("win") && !text.includes("mac")) return "windows";
  // Android reports Linux too, and has no desktop build.
  if (text.includes("linux") && !text.includes("android")) return "linux";
  return "mac";
}

/** The update manifest the desktop program reads; it names the published Linux build. */
export const RELEASE_MANIFEST = "/downloads/latest.json";
const LINUX_PLATFORM = "linux-x86_64";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The Linux build's address in the manifest, resolved against `base`; null when there is none. */
export function linuxBuildIn(manifest: unknown, base: string): string | null {
  const platforms = isRecord(manifest) ? manifest.platforms : null;
  const entry = isRecord(platforms) ? platforms[LINUX_PLATFORM] : null;
  const url = isRecord(entry) && typeof entry.url === "string" ? entry.url.trim() : "";
  if (url === "") return null;
  try {
    const resolved = new URL(url, base);
    // Only a download: no script or other scheme from a manifest ends up in a link.
    return resolved.protocol === "https:" || resolved.protocol === "http:" ? resolved.href : null;
  } catch {
    return null;
  }
}

/** The address to link to; null when the platform has no build to offer (yet). */
export function downloadAddress(
  setting: string | undefined,
  platform: DownloadPlatform,
  linuxBuild: string | null = null,
): string | null {
  const trimmed = (setting ?? "").trim();
  if (trimmed !== "") return trimmed;
  switch (platform) {
    case "windows":
      return "/downloads/Tarvel-windows-x64-setup.exe";
    case "mac":
      return "/downloads/Tarvel-macos-arm64.dmg";
    case "linux":
      return linuxBuild;
  }
}

const LABELS: Record<DownloadPlatform, string> = {
  windows: "Download voor Windows",
  mac: "Download voor Mac",
  linux: "Download voor Linux",
};

/** Reads the manifest when `wanted`; null until it is read, and when it names no Linux build. */
function useLinuxBuild(wanted: boolean): string | null {
  const [build, setBuild] = useState<string | null>(null);
  useEffect(() => {
    if (!wanted) return;
    const abort = new AbortController();
    const manifest = new URL(RELEASE_MANIFEST, window.location.href).href;
    fetch(manifest, { signal: abort.signal })
      .then((response) => (response.ok ? response.json() : null))
      .then((body: unknown) => setBuild(linuxBuildIn(body, manifest)))
      .catch(() => {
        // No manifest, no offer: the card stays away rather than offering the wrong build.
      });
    return () => abort.abort();
  }, [wanted]);
  return build;
}

/** Web deployment only: the desktop program is already installed when the host runs us. */
export function DesktopDownloadCard() {
  const inHost = isDesktopHost();
  const platform = downloadPlatform(navigator.userAgent, navigator.platform);
  const setting = import.meta.env.VITE_TARVEL_DESKTOP_DOWNLOAD_URL;
  const needsManifest = !inHost && platform === "linux" && (setting ?? "").trim() === "";
  const linuxBuild = useLinuxBuild(needsManifest);
  const address = downloadAddress(setting, platform, linuxBuild);
  if (inHost || address === null) return null;
  return (
    <a
      className="download-card"
      href={address}
      target="_blank"
      rel="noopener noreferrer"
      title="Download de Tarvel desktop-app"
    >
      <strong>Desktop-app</strong>
      <span>{LABELS[platform]}</span>
    </a>
  );
}
