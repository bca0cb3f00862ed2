// Where the service's JSON API lives. A build setting (VITE_TARVEL_SERVICE_URL): "/api" when the
// local service serves the interface, an absolute address for the desktop build. In the desktop
// window the host's own setting wins, so the window and the host always name the same service.

import { hostServiceOrigin } from "../host";

const DEVELOPMENT_SERVICE = "http://localhost:8787";

/** Trims the setting, falls back to the development service when empty, drops trailing slashes. */
export function normaliseServiceBaseUrl(setting: string | undefined): string {
  const trimmed = (setting ?? "").trim();
  if (trimmed === "") return DEVELOPMENT_SERVICE;
  return trimmed.replace(/\/+$/, "");
}

/** The API root without a trailing slash; endpoint paths ("/health") are appended unchanged. */
export function serviceBaseUrl(): string {
  const hostOrigin = hostServiceOrigin();
  if (hostOrigin) return `${hostOrigin}/api`;
  return normaliseServiceBaseUrl(import.meta.env.VITE_TARVEL_SERVICE_URL);
}
