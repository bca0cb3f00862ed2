// Types of the emscripten module built from the engine (copied beside the generated module).

export interface TarvelEngineModule {
  _tarvel_call(name: number, jsonArgs: number): number;
  _tarvel_call_bytes(name: number, bytes: number, len: number, jsonArgs: number): number;
  _tarvel_free(ptr: number): void;
  _malloc(size: number): number;
  _free(ptr: number): void;
  UTF8ToString(ptr: number): string;
  stringToUTF8(text: string, ptr: number, maxBytes: number): void;
  lengthBytesUTF8(text: string): number;
  HEAPU8: Uint8Array;
}

declare const createTarvelEngine: (options?: Record<string, unknown>) => Promise<TarvelEngineModule>;
export default createTarvelEngine;
