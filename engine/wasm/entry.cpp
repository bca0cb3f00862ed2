// The module's exports (tarvel_call, tarvel_call_bytes, tarvel_free) live in the engine library;
// the link keeps them through EXPORTED_FUNCTIONS. This unit only gives the executable a source.
