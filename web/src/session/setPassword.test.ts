// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import { type Answer, stubService } from "../service/testing";
import { setPassword } from "./setPassword";

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("setPassword", () => {
  it.each<[string, string, Answer | null, boolean, [string, number]]>([
    [
      "refuses 7 characters after trimming",
      "  abcdefg  ",
      null,
      false,
      ["Een wachtwoord moet minimaal 8 tekens zijn.", 2800],
    ],
    [
      "saves the trimmed text",
      "  abcdefgh ",
      { body: { ok: true } },
      true,
      ["Wachtwoord opgeslagen.", 2600],
    ],
    [
      "reports a refusal",
      "abcdefgh",
      { status: 500 },
      false,
      ["Wachtwoord opslaan mislukt.", 2800],
    ],
    [
      "reports an unreachable service",
      "abcdefgh",
      "down",
      false,
      ["Wachtwoord opslaan mislukt.", 2800],
    ],
  ])("%s", async (_case, text, answer, saved, toast) => {
    const service = stubService();
    if (answer) service.on("POST /users/set-password", answer);
    const notify = vi.fn();

    await expect(setPassword(text, notify)).resolves.toBe(saved);

    expect(notify.mock.calls).toEqual([toast]);
    expect(service.calls.map((c) => c.body)).toEqual(answer ? [{ password: text.trim() }] : []);
  });
});
