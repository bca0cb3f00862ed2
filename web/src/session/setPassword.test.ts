// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import { resetLocaleForTest, setLocale } from "../i18n";
import { type Answer, stubService } from "../service/testing";
import { setPassword } from "./setPassword";

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("setPassword", () => {
  it.each<[string, string, string, Answer | null, boolean, [string, number]]>([
    [
      "refuses 7 characters after trimming",
      "  abcdefg  ",
      "",
      null,
      false,
      ["Een wachtwoord moet minimaal 8 tekens zijn.", 2800],
    ],
    [
      "saves the trimmed text",
      "  abcdefgh ",
      "",
      { body: { ok: true } },
      true,
      ["Wachtwoord opgeslagen.", 2600],
    ],
    [
      "sends the current password as typed",
      "abcdefgh",
      " oud wachtwoord ",
      { body: { ok: true } },
      true,
      ["Wachtwoord opgeslagen.", 2600],
    ],
    [
      "says when the current password is wrong",
      "abcdefgh",
      "fout",
      { status: 403, body: { error: "Je huidige wachtwoord klopt niet." } },
      false,
      ["Je huidige wachtwoord klopt niet.", 2800],
    ],
    [
      "reports a refusal",
      "abcdefgh",
      "",
      { status: 500, body: { error: "Er ging iets mis in de lokale service." } },
      false,
      ["Wachtwoord opslaan mislukt.", 2800],
    ],
    [
      "reports an unreachable service",
      "abcdefgh",
      "",
      "down",
      false,
      ["Wachtwoord opslaan mislukt.", 2800],
    ],
  ])("%s", async (_case, text, current, answer, saved, toast) => {
    const service = stubService();
    if (answer) service.on("POST /users/set-password", answer);
    const notify = vi.fn();

    await expect(setPassword(text, current, notify)).resolves.toBe(saved);

    expect(notify.mock.calls).toEqual([toast]);
    const sent =
      current === ""
        ? { password: text.trim() }
        : { password: text.trim(), currentPassword: current };
    expect(service.calls.map((c) => c.body)).toEqual(answer ? [sent] : []);
  });
});

describe("setPassword in English", () => {
  afterEach(() => {
    resetLocaleForTest();
  });

  it("takes its notices from the chosen language", async () => {
    setLocale("en");
    stubService().on("POST /users/set-password", { body: { ok: true } });
    const notify = vi.fn();
    await setPassword("kort", "", notify);
    await setPassword("abcdefgh", "", notify);
    expect(notify.mock.calls).toEqual([
      ["A password must be at least 8 characters.", 2800],
      ["Password saved.", 2600],
    ]);
  });
});
