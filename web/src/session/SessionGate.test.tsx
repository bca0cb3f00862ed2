// @vitest-environment jsdom

import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { User } from "../service/records";
import { type Answer, deferred, stubService } from "../service/testing";
import { advance, cleanup, inAct, render } from "../ui/renderForTest";
import { SessionGate } from "./SessionGate";
import { useSessionStore } from "./SessionStore";

const initialState = useSessionStore.getState();

function drawGate(): HTMLElement {
  return render(
    <SessionGate>
      <p>application</p>
    </SessionGate>,
  );
}

beforeEach(() => {
  vi.useFakeTimers();
  useSessionStore.setState(initialState, true);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("SessionGate", () => {
  it("starts the session while it shows the loading text", async () => {
    const service = stubService();
    const answer = deferred<Answer>();
    service.on("GET /users/me", () => answer.promise);
    const view = drawGate();
    expect(view.textContent).toBe("Sessie laden…");
    await act(async () => {
      answer.resolve({ status: 401 });
      await vi.waitFor(() => expect(useSessionStore.getState().status).toBe("guest"));
    });
    expect(view.textContent).toContain("Welkom terug.");
  });

  it.each([
    ["a guest sees the sign-in screen", { status: "guest", demo: false }, "Welkom terug."],
    ["a demo guest passes", { status: "guest", demo: true }, "application"],
    [
      "a signed-in user passes",
      { status: "authenticated", user: { email: "a@b.nl" } },
      "application",
    ],
  ] as const)("%s", (_case, state, text) => {
    useSessionStore.setState(state);
    expect(drawGate().textContent).toContain(text);
  });

  it.each<[string, User, string]>([
    ["with a name", { email: "anne@b.nl", displayName: "Anne" }, "Welkom, Anne"],
    ["without a name", { email: "anne@b.nl" }, "Welkom terug"],
  ])("welcomes a user who signs in here for one second, %s", (_case, user, greeting) => {
    useSessionStore.setState({ status: "guest" });
    const view = drawGate();
    inAct(() => useSessionStore.setState({ status: "authenticated", user }));
    expect(view.textContent).toBe(`${greeting}Tarvel start op…`);
    advance(999);
    expect(view.textContent).toContain(greeting);
    advance(1);
    expect(view.textContent).toBe("application");
  });

  it("skips the welcome when a deep link restarted the session", () => {
    useSessionStore.setState({ status: "guest" });
    const view = drawGate();
    inAct(() => useSessionStore.setState({ status: "unknown" }));
    inAct(() => useSessionStore.setState({ status: "authenticated", user: { email: "a@b.nl" } }));
    expect(view.textContent).toBe("application");
  });
});
