// What the interface benchmarks share: a local service of their own on a free port, serving the
// built interface from `webRoot` with a fresh data folder, and the quantile they report.

import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const binary = resolve(
  webDir,
  process.env.TARVEL_LOCALSERVICE_BIN ?? "../build/native/localservice/tarvel-localservice",
);

/** Starts the service; resolves with its address and a stop function. */
export function startService(webRoot, extraArgs = []) {
  const dataDir = mkdtempSync(join(tmpdir(), "tarvel-bench-data-"));
  const args = ["--port", "0", "--data-dir", dataDir, "--web-root", webRoot, ...extraArgs];
  const child = spawn(binary, args, { stdio: ["ignore", "pipe", "pipe"] });
  const stop = () => {
    child.kill("SIGTERM");
    rmSync(dataDir, { recursive: true, force: true });
  };
  process.once("exit", stop);
  return new Promise((found, failed) => {
    let output = "";
    const timer = setTimeout(() => failed(new Error(`no service address:\n${output}`)), 20_000);
    const read = (chunk) => {
      output += chunk.toString();
      const match = /Tarvel local service: (http:\/\/localhost:\d+)/.exec(output);
      if (match) {
        clearTimeout(timer);
        found({ url: match[1], stop });
      }
    };
    child.stdout.on("data", read);
    child.stderr.on("data", read);
    child.once("exit", (code) => failed(new Error(`the service exited (${code}):\n${output}`)));
  });
}

export const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

/**
 * A new user with a connected (empty) sample mailbox, its first import done, and `mail` sent from
 * it, so the mail is the first thread of Sent. Returns the user's token.
 */
export async function benchUserWithSentMail(base, mail) {
  const api = (path, init = {}, token) =>
    fetch(`${base}/api${path}`, {
      ...init,
      redirect: "manual",
      headers: {
        "Content-Type": init.form ? "application/x-www-form-urlencoded" : "application/json",
        ...(token ? { Authorization: `Bearer ${token}` } : {}),
      },
    });
  const email = `bench-${Date.now()}@example.nl`;
  const registered = await api("/users/register", {
    method: "POST",
    body: JSON.stringify({ email, password: "geheim-wachtwoord", displayName: "Bench" }),
  });
  const { token } = await registered.json();
  const ticket = await api(
    "/auth/gmail/start-ticket",
    { method: "POST", body: JSON.stringify({ months: 0 }) },
    token,
  );
  const page = await (await fetch(new URL((await ticket.json()).url, base))).text();
  const state = /name="state" value="([^"]+)"/.exec(page)?.[1] ?? "";
  await api(
    "/auth/gmail/start",
    { method: "POST", form: true, body: new URLSearchParams({ state }).toString() },
    token,
  );
  let connections = [];
  for (let i = 0; i < 120; i += 1) {
    connections = (await (await api("/auth/connections", {}, token)).json()).items;
    if (connections.every((item) => item.initialSyncCompletedAt)) break;
    await new Promise((done) => setTimeout(done, 500));
  }
  const sent = await api(
    `/mail/send?provider=gmail&connectionId=${connections[0].id}`,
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
        attachments: mail.attachments ?? [],
      }),
    },
    token,
  );
  if (!sent.ok) throw new Error(`sending failed: ${sent.status} ${await sent.text()}`);
  return token;
}
