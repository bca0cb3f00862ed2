// Addresses of pages that live on the service's web host rather than in the interface: the
// browser sign-in page and the maker's terms and privacy pages. Each is a build setting; an empty
// setting falls back to a path on the host that serves the service.

import { serviceBaseUrl } from "../service/baseUrl";

declare global {
  interface ImportMetaEnv {
    readonly VITE_TARVEL_DESKTOP_LOGIN_URL?: string;
    readonly VITE_TARVEL_TERMS_URL?: string;
    readonly VITE_TARVEL_PRIVACY_URL?: string;
  }
}

function pageHref(): string {
  return typeof window === "undefined" ? "http://localhost/" : window.location.href;
}

function onServiceHost(setting: string | undefined, fallbackPath: string): string {
  const trimmed = (setting ?? "").trim();
  const serviceRoot = new URL(serviceBaseUrl(), pageHref());
  return new URL(trimmed === "" ? fallbackPath : trimmed, serviceRoot).href;
}

export function desktopLoginUrl(): string {
  return onServiceHost(import.meta.env.VITE_TARVEL_DESKTOP_LOGIN_URL, "/desktop-login");
}

export function termsUrl(): string {
  return onServiceHost(import.meta.env.VITE_TARVEL_TERMS_URL, "/voorwaarden");
}

export function privacyUrl(): string {
  return onServiceHost(import.meta.env.VITE_TARVEL_PRIVACY_URL, "/privacy");
}
