import type { Linter } from "eslint";

export declare const PLATFORM: string[];
export declare const FEATURES: string[];
export declare const importZones: Linter.Config[];
