// @vitest-environment jsdom
// The password fields of the registration and welcome forms: one toggle, by mouse or keyboard,
// shows both the password and its confirmation, and the eye stays out of the Tab order.

import { act, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { cleanup, click, render } from "../ui/renderForTest";
import { WelcomeScreen } from "../welcome/WelcomeScreen";
import { SignInScreen } from "./SignInScreen";

const types = (root: HTMLElement) =>
  [...root.querySelectorAll<HTMLInputElement>("input.field__input")]
    .filter((input) => input.autocomplete.endsWith("-password"))
    .map((input) => input.type);

function pressRevealKey(input: HTMLInputElement) {
  act(() => {
    input.dispatchEvent(new KeyboardEvent("keydown", { key: "F8", altKey: true, bubbles: true }));
  });
}

beforeEach(() => window.history.replaceState(null, "", "/?signup=1"));
afterEach(() => {
  cleanup();
  window.history.replaceState(null, "", "/");
});

describe("password field", () => {
  it.each<[string, () => ReactNode]>([
    ["registration", () => <SignInScreen />],
    ["welcome", () => <WelcomeScreen onDone={() => undefined} />],
  ])("on the %s form reveals both fields at once", (_, draw) => {
    const root = render(draw());
    expect(types(root)).toEqual(["password", "password"]);

    const eyes = root.querySelectorAll<HTMLButtonElement>(".password-toggle");
    expect(eyes).toHaveLength(1);
    expect(eyes[0]!.tabIndex).toBe(-1);
    expect(eyes[0]!.getAttribute("aria-label")).toBe("Toon wachtwoord");
    click(eyes[0]!);
    expect(types(root)).toEqual(["text", "text"]);
    expect(eyes[0]!.getAttribute("aria-label")).toBe("Verberg wachtwoord");

    const confirmation = root.querySelectorAll<HTMLInputElement>("input.field__input[type=text]");
    pressRevealKey(confirmation[confirmation.length - 1]!);
    expect(types(root)).toEqual(["password", "password"]);
    expect(eyes[0]!.getAttribute("aria-pressed")).toBe("false");
  });
});
