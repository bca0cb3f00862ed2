// The import zones of the lint configuration, run on small sources placed in the tree.

import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";

import { importZones } from "../../eslint.zones.js";

const eslint = new ESLint({
  cwd: new URL("../..", import.meta.url).pathname,
  overrideConfigFile: true,
  overrideConfig: importZones,
});

async function refusals(file: string, source: string): Promise<number> {
  const [result] = await eslint.lintText(`${source}\n`, { filePath: file });
  return (result?.messages ?? []).filter((m) => m.ruleId === "no-restricted-imports").length;
}

describe("import zones", () => {
  it.each([
    ["a feature, another feature's file", "src/settings/x.ts", "../onboarding/oauth", 1],
    ["a feature, a file deeper in another", "src/settings/a/x.ts", "../../session/types", 1],
    ["a feature, another feature's index", "src/settings/x.ts", "../onboarding", 0],
    ["a feature, its own files", "src/onboarding/import/x.ts", "../oauth", 0],
    ["a feature, the app", "src/roadmap/x.ts", "../app/navigation/UiStore", 1],
    ["a feature, the platform and shared parts", "src/session/x.ts", "../service/request", 0],
    ["the platform, a feature", "src/storage/x.ts", "../settings", 1],
    ["the platform, the notices", "src/i18n/x.ts", "../toast/ToastStore", 1],
    ["the platform, itself", "src/storage/x.ts", "../engine", 0],
    ["shared components, a store library", "src/ui/x.tsx", "zustand", 1],
    ["shared components, a feature", "src/ui/x.tsx", "../session", 1],
    ["the notices, a feature", "src/toast/x.ts", "../settings/SettingsStore", 1],
    ["the app, a feature's file", "src/app/x.ts", "../settings/screens/SettingsScreen", 0],
    ["the engine, the mail records", "src/engine/x.ts", "../mail/types", 0],
    ["the engine, other mail files", "src/engine/x.ts", "../mail/store", 1],
  ])("%s", async (_case, file, target, expected) => {
    expect(await refusals(file, `import { x } from "${target}"; export { x };`)).toBe(expected);
  });
});
