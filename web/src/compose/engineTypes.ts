// The engine records the composers name, taken from the engine functions that carry them.

import type { EngineResult, Settings } from "../engine";

export type TextEdit = EngineResult<"compose.format">;
export type ComposeContact = EngineResult<"compose.recipients">["to"][number];
export type StoredContact = EngineResult<"contacts.record">[string];
export type Signature = Settings["account"]["signatures"][number];
