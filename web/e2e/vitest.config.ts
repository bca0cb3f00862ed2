import { defineConfig } from "vitest/config";

// End-to-end tests: the real local service serving dist/, driven through Debian's Chromium.
// One service and one browser for the whole run (globalSetup); files run one after another.
export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.ts"],
    environment: "node",
    globalSetup: ["e2e/globalSetup.ts"],
    fileParallelism: false,
    testTimeout: 30_000,
    hookTimeout: 60_000,
  },
});
