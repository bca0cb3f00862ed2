// The interface's one door to the engine: load it once at boot, then call any engine function
// synchronously through the typed `call`. The function map, the named types and the constants are
// generated from the engine's own declarations (web/generated/engine-api.ts).

import type {
  EngineBytesFunctions,
  EngineFunctions,
  MailConnection,
} from "../../generated/engine-api";
import engineWasmUrl from "../../generated/tarvel-engine.wasm?url";
import { engineCall, engineCallBytes, setEngineModule } from "./module";

export type { EngineBytesFunctions, EngineFunctions } from "../../generated/engine-api";
export {
  accentSwatches,
  accountsDefaults,
  assistantDefaults,
  demoFolders,
  demoUser,
  draftsStore,
  engineVersion,
  fileLimits,
  importRun,
  inboxRules,
  labelsStore,
  mailStream,
  providerLabels,
  queryCache,
  settingsDefaults,
  shortcutsStore,
  threadList,
} from "../../generated/engine-api";
export { EngineError, engineModuleLoaded } from "./module";
export { randomBase36 } from "./random";
export type * from "./types";

let loading: Promise<void> | null = null;

/** Loads the WebAssembly engine; later calls share the first load (a failed load may be retried). */
export function loadEngine(): Promise<void> {
  // The .wasm goes by its built (hashed) name; the browser compiles it while it downloads.
  loading ??= import("../../generated/tarvel-engine.mjs")
    .then((module) => module.default({ locateFile: () => engineWasmUrl }))
    .then(setEngineModule)
    .catch((error: unknown) => {
      loading = null;
      throw error;
    });
  return loading;
}

export type EngineFunction = keyof EngineFunctions;
export type EngineArgs<F extends EngineFunction> = EngineFunctions[F]["args"];
export type EngineResult<F extends EngineFunction> = EngineFunctions[F]["result"];

// Functions whose arguments are all optional may be called without any.
type ArgsParameter<A> = object extends A ? [args?: A] : [args: A];

/** Calls an engine function; an error value is thrown as EngineError. */
export function call<F extends EngineFunction>(
  name: F,
  ...args: ArgsParameter<EngineArgs<F>>
): EngineResult<F> {
  return engineCall<EngineResult<F>>(name, args[0] ?? {});
}

/** Calls an engine function that reads bytes (files, attachments). */
export function callBytes<F extends keyof EngineBytesFunctions>(
  name: F,
  bytes: Uint8Array,
  args: EngineBytesFunctions[F]["args"],
): EngineBytesFunctions[F]["result"] {
  return engineCallBytes<EngineBytesFunctions[F]["result"]>(name, bytes, args);
}

/** The fields of a service connection that the account rules read; the rest stays home. */
export function mailConnection(c: MailConnection): MailConnection {
  const out: MailConnection = { provider: c.provider, email: c.email };
  if (typeof c.id === "string") out.id = c.id;
  if (typeof c.displayName === "string") out.displayName = c.displayName;
  return out;
}
