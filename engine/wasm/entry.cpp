// The WebAssembly module's exports live in the engine library (tarvel_call and friends); this unit
// references them so the linker keeps them.

#include "tarvel/bridge/c_api.h"

extern "C" void* tarvel_keep_exports[] = {reinterpret_cast<void*>(&tarvel_call),
                                          reinterpret_cast<void*>(&tarvel_call_bytes),
                                          reinterpret_cast<void*>(&tarvel_free)};

int main() { return 0; }
