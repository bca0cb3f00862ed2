// @vitest-environment jsdom
// The welcome offers a password only to a user who has none: setting one over an existing
// password would need the current one, which this screen does not ask for.

import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { stubService } from "../../service/testing";
import { cleanup, render } from "../../ui/renderForTest";
import { useSessionStore } from "../SessionStore";
import { WelcomeScreen } from "./WelcomeScreen";

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  useSessionStore.setState({ user: null });
});

describe("welcome", () => {
  it.each([
    ["registered with a password", true, 0],
    ["signed in without a password", false, 2],
  ])("for a user %s", async (_, hasPassword, fields) => {
    useSessionStore.setState({
      user: { id: "u1", email: "sanne@example.nl", displayName: "Sanne", hasPassword },
    });
    const service = stubService();
    const done = vi.fn();
    const root = render(<WelcomeScreen onDone={done} />);
    expect(root.querySelectorAll("input[type=password]")).toHaveLength(fields);

    await act(async () => {
      root.querySelector<HTMLButtonElement>("button[type=submit]")!.click();
      await Promise.resolve();
    });
    // Empty fields skip the password; nothing is sent either way.
    expect(done).toHaveBeenCalledTimes(1);
    expect(service.calls).toEqual([]);
  });
});
