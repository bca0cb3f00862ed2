// The request layer over a stubbed network: the real hook and serviceRequest, with a fake fetch
// underneath that records what would go on the wire.

import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { installAuthHook } from "./authHook";
import { normaliseServiceBaseUrl, serviceBaseUrl } from "./baseUrl";
import { ServiceError, serviceRequest } from "./request";
import { setSessionToken } from "./sessionToken";

interface Sent {
  url: string;
  init: RequestInit | undefined;
  /** The headers fetch would send. */
  headers: Headers;
  /** The request as fetch would build it; null when the URL is not valid. */
  request: Request | null;
}

let sent: Sent[] = [];
let reply: () => Response = () => new Response("");

function memoryStorage(): Storage {
  const items = new Map<string, string>();
  return {
    get length() {
      return items.size;
    },
    clear: () => {
      items.clear();
    },
    getItem: (key) => items.get(key) ?? null,
    key: (index) => [...items.keys()][index] ?? null,
    removeItem: (key) => {
      items.delete(key);
    },
    setItem: (key, value) => {
      items.set(key, value);
    },
  };
}

// Stands in for the network: resolves the URL like a page would and keeps the final request.
function fakeFetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  const raw = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
  const headers = new Headers(init?.headers ?? (input instanceof Request ? input.headers : {}));
  let request: Request | null = null;
  try {
    const url = new URL(raw, globalThis.location.href).href;
    request = input instanceof Request ? new Request(input, init) : new Request(url, init);
  } catch {
    // An invalid address (such as port 87870) would fail in fetch; record what was handed over.
  }
  sent.push({ url: request?.url ?? raw, init, headers, request });
  return Promise.resolve(reply());
}

function sentRequest(): Request {
  const request = lastSent().request;
  if (!request) throw new Error("the last request had no valid address");
  return request;
}

function page(href: string) {
  vi.stubGlobal("location", new URL(href));
}

function lastSent(): Sent {
  const last = sent.at(-1);
  if (!last) throw new Error("nothing was sent");
  return last;
}

beforeAll(() => {
  vi.stubGlobal("localStorage", memoryStorage());
  vi.stubGlobal("fetch", fakeFetch);
  installAuthHook();
});

beforeEach(() => {
  sent = [];
  reply = () => new Response("");
  localStorage.clear();
  vi.stubEnv("VITE_TARVEL_SERVICE_URL", "/api");
  page("http://localhost:8787/inbox");
});

afterEach(() => {
  vi.unstubAllEnvs();
});

describe("serviceBaseUrl", () => {
  it.each([
    ["/api", "/api"],
    ["  /api/  ", "/api"],
    ["http://localhost:8787/api//", "http://localhost:8787/api"],
    ["", "http://localhost:8787"],
    ["   ", "http://localhost:8787"],
    [undefined, "http://localhost:8787"],
  ])("setting %j gives %j", (setting, expected) => {
    expect(normaliseServiceBaseUrl(setting)).toBe(expected);
  });

  it.each([
    ["http://127.0.0.1:4123", "http://127.0.0.1:4123/api"],
    // Anything but a bare origin is ignored: the build's setting stays.
    ["http://127.0.0.1:4123/elders", undefined],
    ["javascript:alert(1)", undefined],
  ])("in the desktop window the host's service %j wins", (origin, expected) => {
    const host = {
      invoke: () => Promise.resolve(null),
      listen: () => Promise.resolve(() => Promise.resolve()),
      serviceOrigin: origin,
    };
    const global = globalThis as { window?: unknown };
    global.window = { __TARVEL_HOST__: host };
    try {
      expect(serviceBaseUrl()).toBe(
        expected ?? normaliseServiceBaseUrl(import.meta.env.VITE_TARVEL_SERVICE_URL),
      );
    } finally {
      delete global.window;
    }
  });
});

describe("serviceRequest answers", () => {
  it.each([
    { status: 200, body: "", result: {} },
    { status: 200, body: '{"items":[1,2]}', result: { items: [1, 2] } },
    { status: 204, body: null, result: {} },
  ])("$status with body $body resolves to $result", async ({ status, body, result }) => {
    reply = () => new Response(body, { status });
    await expect(serviceRequest("/threads")).resolves.toEqual(result);
  });

  it.each([
    { status: 500, body: '{"error":"boom"}', message: "boom" },
    { status: 500, body: "", message: "HTTP 500" },
    { status: 401, body: '{"error":"Niet ingelogd","code":"AUTH"}', message: "Niet ingelogd" },
    { status: 502, body: '{"error":42}', message: "HTTP 502" },
    { status: 404, body: '["error"]', message: "HTTP 404" },
  ])("$status with body $body fails with ServiceError $message", async (c) => {
    reply = () => new Response(c.body, { status: c.status });
    const error: unknown = await serviceRequest("/threads").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ServiceError);
    expect(error).toMatchObject({ status: c.status, message: c.message });
  });

  it.each([200, 500])("a non-JSON body with status %i is a parse error", async (status) => {
    reply = () => new Response("<html>oops</html>", { status });
    const error: unknown = await serviceRequest("/threads").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(SyntaxError);
    expect(error).not.toBeInstanceOf(ServiceError);
  });

  it("lets a network failure through unchanged", async () => {
    const failure = new TypeError("fetch failed");
    reply = () => {
      throw failure;
    };
    await expect(serviceRequest("/health")).rejects.toBe(failure);
  });
});

describe("serviceRequest requests", () => {
  it("sends JSON to base URL + path with the bearer and cookies", async () => {
    setSessionToken("tok-1");
    await serviceRequest("/mail/send?x=1", { method: "POST", body: '{"a":1}' });
    const { url } = lastSent();
    const request = sentRequest();
    expect(url).toBe("http://localhost:8787/api/mail/send?x=1");
    expect(request.method).toBe("POST");
    expect(await request.text()).toBe('{"a":1}');
    expect(request.headers.get("Content-Type")).toBe("application/json");
    expect(request.headers.get("Authorization")).toBe("Bearer tok-1");
    expect(request.credentials).toBe("include");
  });

  it("without a token sends no Authorization but still includes cookies", async () => {
    await serviceRequest("/users/me");
    const request = sentRequest();
    expect(request.headers.has("Authorization")).toBe(false);
    expect(request.credentials).toBe("include");
  });

  it("lets the caller's headers win, whatever their case", async () => {
    setSessionToken("tok-1");
    await serviceRequest("/x", {
      headers: { authorization: "Bearer caller", "content-type": "text/plain" },
    });
    const request = sentRequest();
    expect(request.headers.get("Authorization")).toBe("Bearer caller");
    expect(request.headers.get("Content-Type")).toBe("text/plain");
  });

  it("reads the token at every request", async () => {
    setSessionToken("first");
    await serviceRequest("/users/me");
    setSessionToken("second");
    await serviceRequest("/users/me");
    setSessionToken(null);
    await serviceRequest("/users/me");
    expect(sent.map((s) => s.headers.get("Authorization"))).toEqual([
      "Bearer first",
      "Bearer second",
      null,
    ]);
  });
});

describe("authorisation hook", () => {
  const onService = true;
  const elsewhere = false;

  it.each([
    // The web build: relative base, resolved against the page's origin.
    ["/api", "http://localhost:8787/", "/api/health", onService],
    ["/api", "http://localhost:8787/", "/api", onService],
    ["/api", "http://localhost:8787/", "http://localhost:8787/api/threads?folder=inbox", onService],
    ["/api", "http://localhost:8787/", "/apix", elsewhere],
    ["/api", "http://localhost:8787/", "/admin", elsewhere],
    ["/api", "http://localhost:8787/", "/api/../admin", elsewhere],
    ["/api", "http://localhost:8787/", "http://localhost:87870/api/x", elsewhere],
    ["http://localhost:878/api", "http://localhost:878/", "http://localhost:8780/api/x", elsewhere],
    ["/api", "http://localhost:8787/", "https://api.todoist.com/rest/v2/tasks", elsewhere],
    // The desktop build: absolute base on another origin than the page.
    [
      "http://localhost:8787/api",
      "http://tarvel.localhost/",
      "http://localhost:8787/api/x",
      onService,
    ],
    [
      "http://localhost:8787/api",
      "http://tarvel.localhost/",
      "http://localhost:87870/api/x",
      elsewhere,
    ],
    [
      "http://localhost:8787/api",
      "http://tarvel.localhost/",
      "http://localhost:8787/apix",
      elsewhere,
    ],
    [
      "http://localhost:8787/api",
      "http://tarvel.localhost/",
      "https://localhost:8787/api/x",
      elsewhere,
    ],
    ["http://localhost:8787/api", "http://tarvel.localhost/", "/api/x", elsewhere],
    // A hosted service: look-alike hosts never match.
    [
      "https://host.example/api",
      "http://tarvel.localhost/",
      "https://host.example/api/me",
      onService,
    ],
    [
      "https://host.example/api",
      "http://tarvel.localhost/",
      "https://host.example.evil.com/api",
      elsewhere,
    ],
    [
      "https://host.example/api",
      "http://tarvel.localhost/",
      "https://evil.com/host.example/api",
      elsewhere,
    ],
    // Empty setting: the whole development service.
    ["", "http://tarvel.localhost/", "http://localhost:8787/anything", onService],
    ["", "http://tarvel.localhost/", "http://localhost:87870/anything", elsewhere],
  ])("base %j on page %s: %s gets the bearer: %s", async (base, pageHref, url, expected) => {
    vi.stubEnv("VITE_TARVEL_SERVICE_URL", base);
    page(pageHref);
    setSessionToken("secret");
    await fetch(url);
    const auth = lastSent().headers.get("Authorization");
    expect(auth).toBe(expected ? "Bearer secret" : null);
  });

  it.each([
    [
      "a URL object",
      () => fetch(new URL("http://localhost:8787/api/a"), { headers: { "X-A": "1" } }),
    ],
    [
      "a Request",
      () => fetch(new Request("http://localhost:8787/api/a", { headers: { "X-A": "1" } })),
    ],
    [
      "a Request and init",
      () => fetch(new Request("http://localhost:8787/api/a"), { headers: { "X-A": "1" } }),
    ],
  ])("adds the bearer to %s and keeps the other headers", async (_name, send) => {
    setSessionToken("secret");
    await send();
    const request = sentRequest();
    expect(request.headers.get("Authorization")).toBe("Bearer secret");
    expect(request.headers.get("X-A")).toBe("1");
  });

  it.each([
    ["init headers", () => fetch("/api/a", { headers: { Authorization: "Basic mine" } })],
    [
      "lower-case init headers",
      () => fetch("/api/a", { headers: [["authorization", "Basic mine"]] }),
    ],
    [
      "the Request's headers",
      () =>
        fetch(
          new Request("http://localhost:8787/api/a", { headers: { Authorization: "Basic mine" } }),
        ),
    ],
  ])("keeps an explicit Authorization from %s", async (_name, send) => {
    setSessionToken("secret");
    await send();
    expect(sentRequest().headers.get("Authorization")).toBe("Basic mine");
  });

  it("sends requests unchanged without a token", async () => {
    const init: RequestInit = { method: "POST", body: "{}", credentials: "include" };
    await fetch("/api/a", init);
    expect(lastSent().init).toBe(init);
    expect(lastSent().headers.has("Authorization")).toBe(false);
  });

  it("never blocks a request it cannot inspect", async () => {
    setSessionToken("secret");
    vi.stubEnv("VITE_TARVEL_SERVICE_URL", "http://[broken");
    const init: RequestInit = { method: "GET" };
    await fetch("http://localhost:8787/api/a", init);
    expect(lastSent().init).toBe(init);
  });

  it("installs once", () => {
    const hooked = globalThis.fetch;
    installAuthHook();
    expect(globalThis.fetch).toBe(hooked);
  });
});
