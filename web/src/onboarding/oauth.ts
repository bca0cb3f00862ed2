// The OAuth round trip to connect a mailbox: availability, the start address and the return
// parameters the service appends when it sends the browser back.

import { call, type MailProvider, providerLabels } from "../engine";
import { isDesktopHost, openExternal } from "../host";
import { t } from "../i18n";
import { type OauthAvailability, readOauthStatus, requestOauthTicket } from "../service/api";
import { serviceBaseUrl } from "../service/baseUrl";
import { type Connection, isMailProvider } from "../service/records";
import { toasts } from "../toast/ToastStore";
import { connecting } from "./connectStore";

export type { OauthAvailability };

export const PROVIDER_NAME: Readonly<Record<MailProvider, string>> = providerLabels;
export const PROVIDER_HOST: Record<MailProvider, string> = {
  gmail: "Google",
  outlook: "Microsoft",
};

/** What the service says it is configured for; a failure counts as neither. */
export async function readOauthAvailability(): Promise<OauthAvailability> {
  try {
    return await readOauthStatus();
  } catch {
    return { gmail: false, outlook: false };
  }
}

/**
 * The address that starts the round trip. The service may hand out a short-lived, single-use
 * ticket so that a top-level page load (which carries no bearer header) is tied to this user;
 * without one the plain address is used.
 */
export async function oauthStartAddress(provider: MailProvider, months: number): Promise<string> {
  const base = `${serviceBaseUrl()}/auth/${provider}/start?months=${months}`;
  try {
    const ticket = await requestOauthTicket(provider, months);
    if (ticket !== null) return `${base}&ticket=${encodeURIComponent(ticket)}`;
  } catch {
    // No ticket service: the plain address.
  }
  return base;
}

function afterTwoFrames(): Promise<void> {
  return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
}

function leaveFor(address: string): void {
  // The desktop window keeps the interface; the round trip runs in the system browser.
  if (isDesktopHost()) {
    void openExternal(new URL(address, window.location.href).href).catch((error: unknown) => {
      console.warn("[tarvel] koppelpagina openen faalde", error);
    });
    return;
  }
  window.location.assign(address);
}

export interface ConnectOptions {
  availability: OauthAvailability | null;
  months: number;
  beforeLeave?: () => void;
}

const UNCONFIGURED_MS = 5200;

/**
 * Starts connecting a mailbox; false (with a notice) when the service is not configured for the
 * provider.
 */
export function connectMailbox(provider: MailProvider, options: ConnectOptions): boolean {
  if (options.availability !== null && !options.availability[provider]) {
    toasts.push({
      message: t("onboarding.notConfigured", { name: PROVIDER_NAME[provider] }),
      durationMs: UNCONFIGURED_MS,
    });
    return false;
  }
  options.beforeLeave?.();
  connecting().openOauthHandoff(provider);
  const address = oauthStartAddress(provider, options.months);
  void Promise.all([address, afterTwoFrames()]).then(([url]) => {
    // A cancelled hand-off does not leave.
    if (connecting().oauthHandoff?.provider === provider) leaveFor(url);
  });
  return true;
}

export interface OauthReturn {
  provider: MailProvider | null;
  connectionId: string | null;
}

/** The return parameters in `search`, or null when the address is no OAuth return. */
export function readOauthReturn(search: string): OauthReturn | null {
  const params = new URLSearchParams(search);
  if (params.get("mail_connected") !== "1") return null;
  const provider = params.get("provider");
  const connectionId = params.get("connectionId")?.trim() ?? "";
  return {
    provider: isMailProvider(provider) ? provider : null,
    connectionId: connectionId === "" ? null : connectionId,
  };
}

/** The address without the return parameters; other parameters and the fragment stay. */
export function withoutOauthReturn(href: string): string {
  const url = new URL(href);
  for (const name of ["mail_connected", "provider", "connectionId"]) url.searchParams.delete(name);
  return `${url.pathname}${url.search}${url.hash}`;
}

/** The connection whose unfinished first import the client should follow again, if any. */
export function resumableConnection(
  connections: readonly Connection[],
  now: number,
): (Connection & { id: string }) | null {
  const index = call("import.resumableConnection", { connections, now });
  const candidate = index === null ? undefined : connections[index];
  return candidate?.id ? { ...candidate, id: candidate.id } : null;
}
