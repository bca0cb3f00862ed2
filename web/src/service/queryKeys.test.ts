import { beforeAll, expect, it } from "vitest";

import { queryCache } from "../engine";
import { initEngineForTests } from "../engine/testing";
import { PERSISTED_KINDS } from "./queryKeys";

beforeAll(initEngineForTests);

it("persists the same kinds the engine selects for the disk", () => {
  expect([...PERSISTED_KINDS].sort()).toEqual([...queryCache.persistedKinds].sort());
});
