// Users and mailboxes made straight at the local service, as another device would make them.

import { expect } from "vitest";

import { serviceUrl } from "./harness";

export const PASSWORD = "geheim-wachtwoord";
let counter = 0;
let otherService: string | null = null;

/** Points the helpers at a service a test started itself (null: the shared one). */
export function targetService(url: string | null): void {
  otherService = url;
}

const base = () => otherService ?? serviceUrl();

export async function api(path: string, init: RequestInit = {}, token?: string): Promise<Response> {
  const headers = new Headers(init.headers);
  if (token) headers.set("Authorization", `Bearer ${token}`);
  if (typeof init.body === "string" && !headers.has("Content-Type")) {
    headers.set("Content-Type", "application/json");
  }
  return fetch(`${base()}/api${path}`, { ...init, headers, redirect: "manual" });
}

/** A new user; its address and session token. */
export async function newUser(prefix = "konto"): Promise<{ email: string; token: string }> {
  counter += 1;
  const email = `${prefix}-${Date.now()}-${counter}@example.nl`;
  const registered = await api("/users/register", {
    method: "POST",
    body: JSON.stringify({ email, password: PASSWORD, displayName: "Ria" }),
  });
  expect(registered.status).toBe(201);
  const { token } = (await registered.json()) as { token: string };
  return { email, token };
}

/** Connects a sample mailbox of `months` (0: empty) through the OAuth stand-in; its connection id. */
export async function connectMailbox(
  token: string,
  provider: "gmail" | "outlook" = "gmail",
  months = 0,
): Promise<string> {
  const before = await connectionIds(token);
  const ticket = await api(
    `/auth/${provider}/start-ticket`,
    { method: "POST", body: JSON.stringify({ months }) },
    token,
  );
  const { url } = (await ticket.json()) as { url: string };
  const page = await (await fetch(new URL(url, base()))).text();
  const state = /name="state" value="([^"]+)"/.exec(page)?.[1] ?? "";
  const connected = await api(
    `/auth/${provider}/start`,
    {
      method: "POST",
      headers: { "Content-Type": "application/x-www-form-urlencoded" },
      body: new URLSearchParams({ state }).toString(),
    },
    token,
  );
  expect(connected.status).toBe(303);
  const added = (await connectionIds(token)).filter((id) => !before.includes(id));
  expect(added).toHaveLength(1);
  return added[0] ?? "";
}

async function connectionIds(token: string): Promise<string[]> {
  const body = (await (await api("/auth/connections", {}, token)).json()) as {
    items: { id: string }[];
  };
  return body.items.map((item) => item.id);
}

/** A new user with one connected sample mailbox (empty unless `months` says otherwise). */
export async function connectedAccount(
  months = 0,
): Promise<{ email: string; token: string; connectionId: string }> {
  const user = await newUser();
  return { ...user, connectionId: await connectMailbox(user.token, "gmail", months) };
}

/** Waits until the first imports are done; until then the import shows above the shell. */
export async function importDone(token: string): Promise<void> {
  await expect
    .poll(
      async () => {
        const body = (await (await api("/auth/connections", {}, token)).json()) as {
          items: { initialSyncCompletedAt?: string }[];
        };
        return body.items.every((item) => item.initialSyncCompletedAt);
      },
      { timeout: 60_000, interval: 1000 },
    )
    .toBe(true);
}

export interface SentFile {
  filename: string;
  mimeType: string;
  bytes: Buffer;
}

/** Sends a mail from the account's sample mailbox through the service, as the composer would. */
export async function sendMail(
  account: { token: string; connectionId: string },
  mail: { subject: string; bodyHtml: string; bodyText: string; to?: string; files?: SentFile[] },
): Promise<void> {
  const sent = await api(
    `/mail/send?provider=gmail&connectionId=${account.connectionId}`,
    {
      method: "POST",
      body: JSON.stringify({
        to: [{ email: mail.to ?? "ontvanger@example.nl" }],
        cc: [],
        bcc: [],
        subject: mail.subject,
        bodyHtml: mail.bodyHtml,
        bodyText: mail.bodyText,
        mode: "now",
        scheduledAt: null,
        attachments: (mail.files ?? []).map((f) => ({
          filename: f.filename,
          mimeType: f.mimeType,
          contentBase64: f.bytes.toString("base64"),
        })),
      }),
    },
    account.token,
  );
  expect(sent.status).toBe(200);
}
