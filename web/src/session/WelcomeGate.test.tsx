// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import { cleanup, inAct, render } from "../ui/renderForTest";
import { useSessionStore } from "./SessionStore";
import { useWelcomeFlag } from "./welcome/welcomeFlag";
import { WelcomeGate } from "./WelcomeGate";

afterEach(cleanup);

describe("welcome gate", () => {
  it("refreshes the user whenever the window gains focus, and only while signed in", () => {
    useWelcomeFlag.setState({ welcomed: true });
    useSessionStore.setState({ status: "authenticated", user: { email: "a@example.nl" } });
    const refreshUser = vi.fn(() => Promise.resolve());
    useSessionStore.setState({ refreshUser });
    const root = render(<WelcomeGate>binnen</WelcomeGate>);
    expect(root.textContent).toBe("binnen");
    window.dispatchEvent(new Event("focus"));
    window.dispatchEvent(new Event("focus"));
    expect(refreshUser).toHaveBeenCalledTimes(2);
    inAct(() => useSessionStore.setState({ status: "guest" }));
    window.dispatchEvent(new Event("focus"));
    expect(refreshUser).toHaveBeenCalledTimes(2);
  });
});
