// @vitest-environment jsdom
// The session store over a stubbed service: what each operation leaves in the store, in the
// stored token and in the address.

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ServiceError } from "../service/request";
import { getSessionToken, setSessionToken } from "../service/sessionToken";
import { type Answer, deferred, stubService } from "../service/testing";
import { useSessionStore } from "./SessionStore";

const ANNE = { id: "u1", email: "anne@example.nl", displayName: "Anne" };
const BOB = { id: "u2", email: "bob@example.nl" };
const CONNECTION = { id: "c1", provider: "gmail", email: "anne@gmail.com" };

const initialState = useSessionStore.getState();

function resetStore(): void {
  useSessionStore.setState(initialState, true);
}

function settle(): Promise<void> {
  return new Promise((done) => setTimeout(done, 0));
}

beforeEach(() => {
  resetStore();
  localStorage.clear();
  window.history.replaceState(null, "", "/");
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("init", () => {
  it.each<[string, string, Answer, Partial<ReturnType<typeof useSessionStore.getState>>]>([
    ["a valid session", "/", { body: { user: ANNE } }, { status: "authenticated", user: ANNE }],
    ["no session", "/", { status: 401, body: { error: "x" } }, { status: "guest", user: null }],
    [
      "an unreachable service",
      "/",
      "down",
      { status: "guest", serviceUnreachable: true, connectionsLoaded: true },
    ],
    ["a failing service", "/", { status: 500 }, { status: "guest", serviceUnreachable: false }],
    ["?demo=1 for a guest", "/?demo=1", { status: 401 }, { status: "guest", demo: true }],
    ["?demo=1 when signed in", "/?demo=1", { body: { user: ANNE } }, { demo: false }],
    ["an answer without a user", "/", { body: {} }, { status: "guest" }],
  ])("with %s", async (_case, address, me, expected) => {
    window.history.replaceState(null, "", address);
    const service = stubService();
    service.on("GET /users/me", me);
    await useSessionStore.getState().init();
    expect(useSessionStore.getState()).toMatchObject(expected);
  });

  it.each([
    ["a valid link", { body: { token: "fresh", user: ANNE } }, "fresh", "authenticated"],
    ["a used link", { status: 401, body: { error: "verlopen" } }, "old", "guest"],
    ["a service that is down", "down" as const, "old", "guest"],
  ])(
    "signs in with lt (%s), removes only lt and replaces the entry",
    async (_c, answer, token, status) => {
      setSessionToken("old");
      window.history.replaceState(null, "", "/inbox?lt=one-time&view=trash#top");
      const entries = window.history.length;
      const service = stubService();
      service.on("POST /users/login-token", answer);
      service.on("GET /users/me", () =>
        getSessionToken() === "fresh" ? { body: { user: ANNE } } : { status: 401 },
      );

      await useSessionStore.getState().init();

      expect(service.calls[0]).toMatchObject({
        route: "POST /users/login-token",
        body: { token: "one-time" },
      });
      expect(`${location.pathname}${location.search}${location.hash}`).toBe(
        "/inbox?view=trash#top",
      );
      expect(window.history.length).toBe(entries);
      expect(getSessionToken()).toBe(token);
      expect(useSessionStore.getState().status).toBe(status);
    },
  );

  it.each([
    ["the slow first start answers a user", { body: { user: ANNE } }, { status: 401 }, "guest"],
    [
      "the slow first start answers no user",
      { status: 401 },
      { body: { user: BOB } },
      "authenticated",
    ],
  ])("lets the later start win when %s", async (_case, slowAnswer, fastAnswer, expected) => {
    const service = stubService();
    const slow = deferred<Answer>();
    let call = 0;
    service.on("GET /users/me", () => (++call === 1 ? slow.promise : fastAnswer));
    service.on("GET /auth/connections", { body: { items: [] } });

    const first = useSessionStore.getState().init();
    await useSessionStore.getState().init();
    const settled = useSessionStore.getState();
    slow.resolve(slowAnswer);
    await first;
    await settle();

    expect(settled.status).toBe(expected);
    expect(useSessionStore.getState()).toMatchObject({ status: expected, user: settled.user });
  });

  it("loads the connections after sign-in without waiting, and an empty list on failure", async () => {
    const service = stubService();
    const connections = deferred<Answer>();
    service.on("GET /users/me", { body: { user: ANNE } });
    service.on("GET /auth/connections", () => connections.promise);

    await useSessionStore.getState().init();
    expect(useSessionStore.getState()).toMatchObject({
      status: "authenticated",
      connectionsLoaded: false,
    });
    connections.resolve({ body: { items: [CONNECTION, { provider: "fax" }] } });
    await settle();
    expect(useSessionStore.getState()).toMatchObject({
      connections: [CONNECTION],
      connectionsLoaded: true,
    });

    service.on("GET /auth/connections", { status: 500 });
    await useSessionStore.getState().init();
    await settle();
    expect(useSessionStore.getState()).toMatchObject({ connections: [], connectionsLoaded: true });
  });
});

describe("login and register", () => {
  it("stores the answered token, then loads the connections before showing the user", async () => {
    const service = stubService();
    service.on("POST /users/login", { body: { token: "t-login", user: ANNE } });
    service.on("GET /auth/connections", () => {
      expect(getSessionToken()).toBe("t-login");
      return { body: { items: [CONNECTION] } };
    });

    await useSessionStore.getState().login("anne@example.nl", "geheim123");

    expect(service.calls.map((c) => c.route)).toEqual([
      "POST /users/login",
      "GET /auth/connections",
    ]);
    expect(service.calls[1]?.authorization).toBe("Bearer t-login");
    expect(useSessionStore.getState()).toMatchObject({
      status: "authenticated",
      user: ANNE,
      connections: [CONNECTION],
      connectionsLoaded: true,
    });
  });

  it.each([
    [
      "wrong credentials",
      { status: 401, body: { error: "Onjuist e-mailadres of wachtwoord." } },
      false,
    ],
    ["an unreachable service", "down" as const, true],
  ])("passes %s to the caller and stays a guest", async (_case, answer, unreachable) => {
    useSessionStore.setState({ status: "guest" });
    const service = stubService();
    service.on("POST /users/login", answer);

    const failure: unknown = await useSessionStore
      .getState()
      .login("anne@example.nl", "fout")
      .catch((error: unknown) => error);

    if (answer === "down") expect(failure).toBeInstanceOf(TypeError);
    else expect(failure).toEqual(new ServiceError(401, "Onjuist e-mailadres of wachtwoord."));
    expect(useSessionStore.getState()).toMatchObject({
      status: "guest",
      serviceUnreachable: unreachable,
    });
  });

  it.each([
    [
      "with a name",
      "Anne",
      { email: "anne@example.nl", password: "geheim123", displayName: "Anne" },
    ],
    ["without a name", "", { email: "anne@example.nl", password: "geheim123" }],
  ])("registers %s and starts with no connections", async (_case, name, body) => {
    const service = stubService();
    service.on("POST /users/register", { status: 201, body: { token: "t-new", user: ANNE } });

    await useSessionStore.getState().register("anne@example.nl", "geheim123", name);

    expect(service.calls).toEqual([{ route: "POST /users/register", body, authorization: null }]);
    expect(getSessionToken()).toBe("t-new");
    expect(useSessionStore.getState()).toMatchObject({
      status: "authenticated",
      connections: [],
      connectionsLoaded: true,
    });
  });
});

describe("logout", () => {
  it.each<[string, Answer]>([
    ["the service answers", { body: { ok: true } }],
    ["the service is down", "down"],
    ["the service fails", { status: 500 }],
  ])("ends as a guest without a token when %s", async (_case, answer) => {
    setSessionToken("t-old");
    useSessionStore.setState({
      status: "authenticated",
      user: ANNE,
      connections: [CONNECTION as never],
      connectionsLoaded: true,
      demo: true,
    });
    const service = stubService();
    service.on("POST /users/logout", answer);

    await useSessionStore.getState().logout();

    expect(service.calls[0]?.authorization).toBe("Bearer t-old");
    expect(getSessionToken()).toBeNull();
    expect(useSessionStore.getState()).toMatchObject({
      status: "guest",
      user: null,
      connections: [],
      connectionsLoaded: true,
      demo: false,
    });
  });

  it("is not undone by a session start that was still running", async () => {
    const service = stubService();
    const me = deferred<Answer>();
    service.on("GET /users/me", () => me.promise);
    service.on("POST /users/logout", { body: {} });

    const start = useSessionStore.getState().init();
    await useSessionStore.getState().logout();
    me.resolve({ body: { user: ANNE } });
    await start;

    expect(useSessionStore.getState().status).toBe("guest");
  });
});

describe("refreshUser", () => {
  it.each<[string, Answer, string | undefined]>([
    ["replaces the user", { body: { user: { ...ANNE, displayName: "Anne B." } } }, "Anne B."],
    ["keeps the user on failure", "down", "Anne"],
    ["keeps the user on an empty answer", { body: {} }, "Anne"],
  ])("%s", async (_case, answer, name) => {
    useSessionStore.setState({ status: "authenticated", user: ANNE });
    stubService().on("GET /users/me", answer);
    await useSessionStore.getState().refreshUser();
    expect(useSessionStore.getState().user?.displayName).toBe(name);
  });

  it("asks nothing for a guest", async () => {
    useSessionStore.setState({ status: "guest" });
    const service = stubService();
    await useSessionStore.getState().refreshUser();
    expect(service.calls).toEqual([]);
  });
});

describe("removeConnectionById", () => {
  const OTHER = { id: "c2", provider: "outlook", email: "anne@outlook.com" };

  beforeEach(() => {
    useSessionStore.setState({
      status: "authenticated",
      user: ANNE,
      connections: [CONNECTION, OTHER] as never,
      connectionsLoaded: true,
    });
  });

  it("deletes by the encoded id and takes the list the service gives afterwards", async () => {
    const service = stubService();
    service.on("DELETE /auth/connections/by-id/conn%2F1%20x", { body: { ok: true } });
    service.on("GET /auth/connections", { body: { items: [OTHER] } });

    await useSessionStore.getState().removeConnectionById("conn/1 x");

    expect(service.calls.map((c) => c.route)).toEqual([
      "DELETE /auth/connections/by-id/conn%2F1%20x",
      "GET /auth/connections",
    ]);
    expect(useSessionStore.getState().connections).toEqual([OTHER]);
  });

  it("drops only the deleted connection when the list cannot be read afterwards", async () => {
    const service = stubService();
    service.on("DELETE /auth/connections/by-id/c1", { body: { ok: true } });
    service.on("GET /auth/connections", "down");

    await useSessionStore.getState().removeConnectionById("c1");

    expect(useSessionStore.getState().connections).toEqual([OTHER]);
  });

  it("keeps the shown list when a later re-read fails", async () => {
    const service = stubService();
    service.on("GET /auth/connections", { status: 502, body: { error: "x" } });

    await useSessionStore.getState().refreshConnections();

    expect(useSessionStore.getState().connections).toEqual([CONNECTION, OTHER]);
  });

  it.each<[string, Answer]>([
    ["refuses", { status: 404, body: { error: "Koppeling niet gevonden" } }],
    ["is down", "down"],
  ])("passes the failure on and keeps the list when the service %s", async (_case, answer) => {
    const service = stubService();
    service.on("DELETE /auth/connections/by-id/c1", answer);

    await expect(useSessionStore.getState().removeConnectionById("c1")).rejects.toThrow();

    expect(service.calls).toHaveLength(1);
    expect(useSessionStore.getState().connections).toHaveLength(2);
  });
});
