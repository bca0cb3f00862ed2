// Node-side tests load the CommonJS build of the engine (the ES module needs a browser).

import type { TarvelEngineModule } from "./module";
import { engineModuleLoaded, setEngineModule } from "./module";

type Factory = () => Promise<TarvelEngineModule>;
interface NodeModuleApi {
  createRequire(this: void, from: string): (id: string) => unknown;
}

// The interface's type set has no Node types; name the one Node API this file needs.
const nodeModule = "node:module";

export async function initEngineForTests(): Promise<void> {
  if (engineModuleLoaded()) return;
  const { createRequire } = (await import(/* @vite-ignore */ nodeModule)) as NodeModuleApi;
  const factory = createRequire(import.meta.url)("../../generated/tarvel-engine.cjs") as Factory;
  setEngineModule(await factory());
}
