import { isDesktopHost } from "../../host";

declare global {
  interface ImportMetaEnv {
    readonly VITE_TARVEL_DESKTOP_DOWNLOAD_URL?: string;
  }
}

export type DownloadPlatform = "windows" | "mac";

export function downloadPlatform(userAgent: string, platform: string): DownloadPlatform {
  const text = `${userAgent} ${platform}`.toLowerCase();
  return text.includes("win") && !text.includes("mac") ? "windows" : "mac";
}

export function downloadAddress(setting: string | undefined, platform: DownloadPlatform): string {
  const trimmed = (setting ?? "").trim();
  if (trimmed !== "") return trimmed;
  return platform === "windows"
    ? "/downloads/Tarvel-windows-x64-setup.exe"
    : "/downloads/Tarvel-macos-arm64.dmg";
}

/** Web deployment only: the desktop program is already installed when the host runs us. */
export function DesktopDownloadCard() {
  if (isDesktopHost()) return null;
  const platform = downloadPlatform(navigator.userAgent, navigator.platform);
  return (
    <a
      className="download-card"
      href={downloadAddress(import.meta.env.VITE_TARVEL_DESKTOP_DOWNLOAD_URL, platform)}
      target="_blank"
      rel="noopener noreferrer"
      title="Download de Tarvel desktop-app"
    >
      <strong>Desktop-app</strong>
      <span>{platform === "windows" ? "Download voor Windows" : "Download voor Mac"}</span>
    </a>
  );
}
