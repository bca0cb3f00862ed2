// Loads the WebAssembly engine and exposes typed calls to it.
// Placeholder until the wasm build lands; the API below is stable.

let loaded: Promise<void> | null = null;

export function loadEngine(): Promise<void> {
  loaded ??= Promise.resolve();
  return loaded;
}
