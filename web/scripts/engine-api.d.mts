// Types of the generator's exports, for the test that compares its output with the engine.

export interface EngineDescription {
  functions: Record<string, unknown>;
  constants: Record<string, unknown>;
  types: Record<string, unknown>;
}

export function describeEngine(modulePath?: string): Promise<EngineDescription>;
export function renderTypes(description: EngineDescription): string;
export function renderTable(description: EngineDescription): string;
export function updateReadme(readme: string, description: EngineDescription): string;
