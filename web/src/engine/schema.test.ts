// The generated map is the engine's: the functions, constants and named types the built engine
// declares, and the TypeScript written from them, are exactly what the interface compiles against.

import { beforeAll, expect, it } from "vitest";

import generatedTypes from "../../generated/engine-api.ts?raw";
import generated from "../../generated/engine-schema.json";
import { renderTypes } from "../../scripts/engine-api.mjs";
import { call } from "./index";
import { initEngineForTests } from "./testing";

beforeAll(initEngineForTests);

it("holds exactly the functions the engine registers, with their shapes", () => {
  const live = call("engine.functions");
  expect(Object.keys(generated.functions)).toEqual(Object.keys(live.functions));
  expect(generated).toEqual(live);
  expect(generatedTypes).toBe(renderTypes(live));
});
