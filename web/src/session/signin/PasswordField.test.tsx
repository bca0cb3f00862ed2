// @vitest-environment jsdom
// The password fields of the registration and welcome forms: one eye shows and hides both the
// password and its confirmation. On the registration form the eye is skipped by Tab; on the
// welcome form it is a Tab stop, as its reveal control always was.

import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { cleanup, click, render } from "../../ui/renderForTest";
import { WelcomeScreen } from "../welcome/WelcomeScreen";
import { SignInScreen } from "./SignInScreen";

const types = (root: HTMLElement) =>
  [...root.querySelectorAll<HTMLInputElement>("input.field__input")]
    .filter((input) => input.autocomplete === "new-password")
    .map((input) => input.type);

beforeEach(() => window.history.replaceState(null, "", "/?signup=1"));
afterEach(() => {
  cleanup();
  window.history.replaceState(null, "", "/");
});

describe("password field", () => {
  it.each<[string, () => ReactNode, number]>([
    ["registration", () => <SignInScreen />, -1],
    ["welcome", () => <WelcomeScreen onDone={() => undefined} />, 0],
  ])("on the %s form one eye reveals both fields", (_, draw, tabIndex) => {
    const root = render(draw());
    expect(types(root)).toEqual(["password", "password"]);

    const eyes = root.querySelectorAll<HTMLButtonElement>(".password-toggle");
    expect(eyes).toHaveLength(1);
    const eye = eyes[0]!;
    expect(eye.tabIndex).toBe(tabIndex);
    expect(eye.getAttribute("aria-label")).toBe("Toon wachtwoord");

    click(eye);
    expect(types(root)).toEqual(["text", "text"]);
    expect([eye.getAttribute("aria-label"), eye.getAttribute("aria-pressed")]).toEqual([
      "Verberg wachtwoord",
      "true",
    ]);
    click(eye);
    expect(types(root)).toEqual(["password", "password"]);
  });
});
