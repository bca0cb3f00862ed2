// The OAuth round trip to connect a mailbox: availability, the start address and the return
// parameters the service appends when it sends the browser back.

import { ui } from "../app/navigation/UiStore";
import { call, type MailProvider, providerLabels } from "../engine";
import { isDesktopHost, openExternal } from "../host";
import { serviceBaseUrl } from "../service/baseUrl";
import { serviceRequest } from "../service/request";
import type { Connection } from "../session/types";
import { toasts } from "../toast/ToastStore";

export interface OauthAvailability {
  gmail: boolean;
  outlook: boolean;
}

export const PROVIDER_NAME: Readonly<Record<MailProvider, string>> = providerLabels;
export const PROVIDER_HOST: Record<MailProvider, string> = {
  gmail: "Google",
  outlook: "Microsoft",
};

/** What the service says it is configured for; a failure counts as neither. */
export async function readOauthAvailability(): Promise<OauthAvailability> {
  try {
    const body = await serviceRequest<Record<string, unknown>>("/auth/oauth-status");
    return { gmail: body.gmail === true, outlook: body.outlook === true };
  } catch {
    return { gmail: false, outlook: false };
  }
}

export function isMailProvider(value: unknown): value is MailProvider {
  return value === "gmail" || value === "outlook";
}

/**
 * The address that starts the round trip. The service may hand out a short-lived, single-use
 * ticket so that a top-level page load (which carries no bearer header) is tied to this user;
 * without one the plain address is used.
 */
export async function oauthStartAddress(provider: MailProvider, months: number): Promise<string> {
  const base = `${serviceBaseUrl()}/auth/${provider}/start?months=${months}`;
  try {
    const answer = await serviceRequest<{ ticket?: unknown }>(`/auth/${provider}/start-ticket`, {
      method: "POST",
      body: JSON.stringify({ months }),
    });
    if (typeof answer.ticket === "string" && answer.ticket !== "") {
      return `${base}&ticket=${encodeURIComponent(answer.ticket)}`;
    }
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
      message: `${PROVIDER_NAME[provider]}-koppeling is op deze server nog niet geconfigureerd — vraag je beheerder om OAuth in te stellen.`,
      durationMs: UNCONFIGURED_MS,
    });
    return false;
  }
  options.beforeLeave?.();
  ui().openOauthHandoff(provider);
  const address = oauthStartAddress(provider, options.months);
  void Promise.all([address, afterTwoFrames()]).then(([url]) => {
    // A cancelled hand-off does not leave.
    if (ui().oauthHandoff?.provider === provider) leaveFor(url);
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
