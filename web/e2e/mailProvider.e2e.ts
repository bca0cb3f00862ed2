// The service's mail provider against the real local service: the interface's own modules run
// here in Node and speak real HTTP to it. The browser-side list is in mailList.e2e.ts.

import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";

import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../src/engine/testing";
import { BackendMailProvider } from "../src/mail/backend/BackendMailProvider";
import type { StreamSource } from "../src/mail/backend/changeStream";
import { loadThreadPage } from "../src/mail/queries/threadPages";
import { reminderRepo } from "../src/mail/stores/reminders";
import { NotFoundError, ProviderError } from "../src/service/providerError";
import { setSessionToken } from "../src/service/sessionToken";
import { useSessionStore } from "../src/session";
import { accountsStore } from "../src/settings";
import { serviceUrl } from "./harness";
import { memoryStorage } from "./memoryStorage";
import { api, connectMailbox, newUser } from "./serviceAccounts";

const quietStream = (): StreamSource => ({
  addEventListener: () => undefined,
  onerror: null,
  readyState: 1,
  close: () => undefined,
});

interface Mailbox {
  email: string;
  token: string;
  /** A Gmail mailbox, then an Outlook one. */
  connections: string[];
}

const KINDS = ["gmail", "outlook"] as const;

/** Signs the interface's stores in as `user` with its first connection active. */
function signIn(user: Mailbox, active = user.connections[0] ?? "") {
  setSessionToken(user.token);
  useSessionStore.setState({
    status: "authenticated",
    user: { email: user.email },
    connections: user.connections.map((id, i) => ({ id, provider: KINDS[i]!, email: user.email })),
    connectionsLoaded: true,
  });
  accountsStore()
    .getState()
    .replaceAccounts({
      accounts: user.connections.map((id, i) => ({
        id: `acc-${i}`,
        email: user.email,
        displayName: "Ria",
        color: "#14b8a6",
        providerType: KINDS[i]!,
        providerConnectionId: id,
      })),
      activeAccountId: `acc-${user.connections.indexOf(active)}`,
    });
}

let provider: BackendMailProvider;
let user: Mailbox;

beforeAll(async () => {
  await initEngineForTests();
  vi.stubGlobal("localStorage", memoryStorage());
  vi.stubEnv("VITE_TARVEL_SERVICE_URL", `${serviceUrl()}/api`);
  const { email, token } = await newUser("post");
  const first = await connectMailbox(token, "gmail", 24);
  // The stand-in connects the user's own address, so one user has one mailbox of each kind.
  const second = await connectMailbox(token, "outlook", 6);
  user = { email, token, connections: [first, second] };
});

const realFetch = globalThis.fetch;

/** Sees every request the interface sends, then sends it for real. */
function watchRequests(seen: (url: string) => void, after?: (url: string) => void) {
  globalThis.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = input instanceof Request ? input.url : input.toString();
    seen(url);
    const answer = await realFetch(input, init);
    after?.(url);
    return answer;
  };
}

afterEach(() => {
  provider.clearSessionAfterDisconnect();
  globalThis.fetch = realFetch;
});

afterAll(() => {
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
});

function freshProvider(): BackendMailProvider {
  provider = new BackendMailProvider({ openStream: quietStream });
  return provider;
}

describe("the service's mail provider", () => {
  it("runs thread moves one at a time in call order, also after a failure", async () => {
    signIn(user);
    const p = freshProvider();
    const [thread] = await p.fetchThreads("inbox", 1);
    expect(thread).toBeDefined();

    const log: string[] = [];
    const archives = (step: string) => (url: string) => {
      const path = new URL(url).pathname;
      if (path.endsWith("/archive")) log.push(`${step} ${path}`);
    };
    watchRequests(archives("start"), archives("end"));
    const missing = `gmail:${user.connections[0]}:bestaat-niet`;
    const first = p.archive(missing);
    const second = p.archive(thread!.id);
    await expect(first).rejects.toBeInstanceOf(NotFoundError);
    await second;

    const encoded = (id: string) => `/api/mail/threads/${encodeURIComponent(id)}/archive`;
    expect(log).toEqual([
      `start ${encoded(missing)}`,
      `end ${encoded(missing)}`,
      `start ${encoded(thread!.id)}`,
      `end ${encoded(thread!.id)}`,
    ]);
    const archived = await p.fetchThreads("archive", 500);
    expect(archived.map((t) => t.id)).toContain(thread!.id);
  });

  it("cancels the thread's automatic reminder after archiving it, also at the service", async () => {
    signIn(user);
    const p = freshProvider();
    const [thread] = await p.fetchThreads("inbox", 1);
    const id = `auto-e2e-${Date.now()}`;
    reminderRepo.upsert({
      id,
      targetType: "thread",
      targetId: thread!.id,
      returnAt: "2030-01-01T09:00:00.000Z",
      condition: "ifNoReply",
      source: "auto",
      createdAt: "2026-12-01T09:00:00.000Z",
      cancelledAt: null,
      cancelReason: null,
      autoDraftId: null,
      reminderText: null,
      state: "pending",
    });
    await p.archive(thread!.id);
    expect(reminderRepo.get(id)).toMatchObject({
      state: "cancelled-user",
      cancelReason: "userRemoved",
    });
    await expect
      .poll(async () => {
        const body = (await (await api("/reminders", {}, user.token)).json()) as {
          reminders: { id: string; state: string }[];
        };
        return body.reminders.find((r) => r.id === id)?.state;
      })
      .toBe("cancelled-user");
  });

  it.each([
    ["a thread", (p: BackendMailProvider) => p.fetchThread(`gmail:${user.connections[0]}:nee`)],
    ["a message", (p: BackendMailProvider) => p.fetchMail(`gmail:${user.connections[0]}:nee`)],
    ["a move", (p: BackendMailProvider) => p.trash("niet-van-deze-service")],
  ])("answers a missing %s with NotFoundError “Niet gevonden”", async (_, run) => {
    signIn(user);
    const error = await run(freshProvider()).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(NotFoundError);
    expect(error).toMatchObject({ message: "Niet gevonden", code: "NOT_FOUND" });
  });

  it("reports the service's own error text", async () => {
    signIn(user);
    const error = await freshProvider()
      .sendMail({ to: [], cc: [], bcc: [], subject: "x", bodyHtml: "", bodyText: "x" })
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ProviderError);
    expect(error).toMatchObject({ code: "API_ERROR", message: "Vul minstens één ontvanger in." });
  });

  it.each([
    ["another mailbox of the same kind: that mailbox", "gmail:conn-elders:m-1", "conn-elders"],
    ["a mailbox of another kind: the active one", "outlook:OUTLOOK:m-1", "ACTIVE"],
    ["no mailbox in the id: the active one", "m-001", "ACTIVE"],
  ])("sends a reply to a mail of %s", async (_, source, expected) => {
    signIn(user, user.connections[0]);
    const urls: string[] = [];
    watchRequests((url) => urls.push(url));
    const inReplyToMailId = source.replace("OUTLOOK", user.connections[1]!);
    await freshProvider()
      .sendMail({
        to: [{ email: "ontvanger@example.nl" }],
        cc: [],
        bcc: [],
        subject: "Re: antwoord",
        bodyHtml: "<p>Dank</p>",
        bodyText: "Dank",
        inReplyToMailId,
      })
      .catch(() => undefined);
    const send = new URL(urls.find((url) => url.includes("/mail/send"))!);
    expect(send.searchParams.get("provider")).toBe("gmail");
    expect(send.searchParams.get("connectionId")).toBe(
      expected === "ACTIVE" ? user.connections[0] : expected,
    );
  });

  it("sends through the active mailbox and answers the sent message", async () => {
    signIn(user, user.connections[1]);
    const sent = await freshProvider().sendMail({
      to: [{ email: "ontvanger@example.nl" }],
      cc: [],
      bcc: [],
      subject: "Verslag",
      bodyHtml: "<p>Hierbij</p>",
      bodyText: "Hierbij",
    });
    expect(sent.accountId).toBe(user.connections[1]);
  });

  it("offers a next page after every full page and ends after a short one", async () => {
    signIn(user);
    freshProvider();
    const all = (await (
      await api(
        `/mail/threads?provider=gmail&folder=inbox&limit=500&connectionId=${user.connections[0]}`,
        {},
        user.token,
      )
    ).json()) as { id: string }[];
    expect(all.length).toBeGreaterThan(100);

    const seen: string[] = [];
    let before: string | null = null;
    for (;;) {
      const page = await loadThreadPage({
        folder: "inbox",
        allLinked: false,
        subfolder: null,
        before,
      });
      seen.push(...page.threads.map((t) => t.id));
      if (page.threads.length === 100) {
        expect(page.nextBefore).toBe(page.threads.at(-1)!.lastActiveAt);
      } else {
        expect(page.threads.length).toBeLessThan(100);
        expect(page.nextBefore).toBeNull();
        break;
      }
      before = page.nextBefore;
    }
    expect(seen).toEqual(all.map((t) => t.id));
  });

  it("lists every linked mailbox as one list, newest first", async () => {
    signIn(user);
    freshProvider();
    const { threads } = await loadThreadPage({
      folder: "inbox",
      allLinked: true,
      subfolder: null,
      before: null,
    });
    expect(new Set(threads.map((t) => t.accountId))).toEqual(new Set(user.connections));
    const times = threads.map((t) => t.lastActiveAt);
    expect(times).toEqual([...times].sort().reverse());
  });
});

describe("failure answers without the service's JSON", () => {
  let server: Server;

  beforeAll(async () => {
    // Stands in for what sits between client and service (a proxy, a gateway) when it fails.
    server = createServer((req, res) => {
      const [status, body] = req.url?.includes("text") ? [502, "Bad gateway"] : [503, ""];
      res.writeHead(status, { "Content-Type": "text/plain" }).end(body);
    });
    await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  });

  afterAll(() => {
    server.close();
  });

  it.each([
    ["a text body gives the text", "text", "Bad gateway"],
    ["an empty body gives the status", "empty", "API fout (503)"],
  ])("%s", async (_, id, message) => {
    signIn(user);
    const { port } = server.address() as AddressInfo;
    vi.stubEnv("VITE_TARVEL_SERVICE_URL", `http://127.0.0.1:${port}`);
    try {
      const error = await freshProvider()
        .fetchMail(id)
        .catch((e: unknown) => e);
      expect(error).toMatchObject({ name: "ProviderError", code: "API_ERROR", message });
    } finally {
      vi.stubEnv("VITE_TARVEL_SERVICE_URL", `${serviceUrl()}/api`);
    }
  });
});
