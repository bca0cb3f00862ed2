// The low level: one loaded WebAssembly module, JSON text in and out through its C exports.

import type { TarvelEngineModule } from "../../generated/tarvel-engine.mjs";

export type { TarvelEngineModule };

/** An error value answered by the engine: `code` is stable, `message` says what was wrong. */
export class EngineError extends Error {
  readonly code: string;

  constructor(code: string, message: string) {
    super(message);
    this.name = "EngineError";
    this.code = code;
  }
}

let instance: TarvelEngineModule | null = null;

export function setEngineModule(module: TarvelEngineModule): void {
  instance = module;
}

export function engineModuleLoaded(): boolean {
  return instance !== null;
}

function loadedModule(): TarvelEngineModule {
  if (instance === null) {
    throw new EngineError("not_loaded", "the engine is not loaded yet (call loadEngine first)");
  }
  return instance;
}

function allocString(m: TarvelEngineModule, text: string): number {
  const size = m.lengthBytesUTF8(text) + 1;
  const ptr = m._malloc(size);
  m.stringToUTF8(text, ptr, size);
  return ptr;
}

function isErrorAnswer(value: unknown): value is { error: { code: string; message: string } } {
  if (typeof value !== "object" || value === null || Object.keys(value).length !== 1) return false;
  const { error } = value as { error?: unknown };
  return typeof error === "object" && error !== null && "code" in error && "message" in error;
}

function decode<T>(m: TarvelEngineModule, resultPtr: number): T {
  const text = m.UTF8ToString(resultPtr);
  m._tarvel_free(resultPtr);
  const value = JSON.parse(text) as unknown;
  // An error answer is `{error: {code, message}}` and nothing else; a result may have a field
  // of that name itself (mail.credentials has `error: null`).
  if (isErrorAnswer(value)) throw new EngineError(value.error.code, value.error.message);
  return value as T;
}

/** Calls an engine function; an error value is thrown as EngineError. */
export function engineCall<T>(name: string, args: object = {}): T {
  const m = loadedModule();
  const namePtr = allocString(m, name);
  const argsPtr = allocString(m, JSON.stringify(args));
  try {
    return decode<T>(m, m._tarvel_call(namePtr, argsPtr));
  } finally {
    m._free(namePtr);
    m._free(argsPtr);
  }
}

/** Calls an engine function that reads bytes (files, attachments). */
export function engineCallBytes<T>(name: string, bytes: Uint8Array, args: object = {}): T {
  const m = loadedModule();
  const namePtr = allocString(m, name);
  const argsPtr = allocString(m, JSON.stringify(args));
  const bytesPtr = m._malloc(Math.max(bytes.length, 1));
  try {
    // Read HEAPU8 after the allocations: a grown memory replaces the view.
    m.HEAPU8.set(bytes, bytesPtr);
    return decode<T>(m, m._tarvel_call_bytes(namePtr, bytesPtr, bytes.length, argsPtr));
  } finally {
    m._free(bytesPtr);
    m._free(namePtr);
    m._free(argsPtr);
  }
}
