// "tarvel_welcomed" = "1" once the welcome screen was passed on this installation; never cleared.

import { create } from "zustand";

import { STORED_STATE } from "../../storage/storedState";

export const WELCOMED_KEY = STORED_STATE.welcomed.key;

function readFlag(): boolean {
  try {
    return localStorage.getItem(WELCOMED_KEY) === "1";
  } catch {
    return false;
  }
}

export const useWelcomeFlag = create<{ welcomed: boolean; markWelcomed: () => void }>()((set) => ({
  welcomed: readFlag(),
  markWelcomed: () => {
    try {
      localStorage.setItem(WELCOMED_KEY, "1");
    } catch (error) {
      console.warn("[tarvel] welkomstvlag kon niet worden opgeslagen", error);
    }
    set({ welcomed: true });
  },
}));

/** The first word of the display name, else of the address (split at a space or an at-sign). */
export function welcomeName(displayName: string | undefined, email: string | undefined): string {
  for (const source of [displayName, email]) {
    const word = (source ?? "").trim().split(/[\s@]/)[0] ?? "";
    if (word !== "") return word;
  }
  return "";
}

export type PasswordCheck = "ok" | "skip" | "tooShort" | "mismatch";

export function checkWelcomePassword(password: string, confirmation: string): PasswordCheck {
  const first = password.trim();
  if (first === "") return "skip";
  if (first.length < 8) return "tooShort";
  if (first !== confirmation.trim()) return "mismatch";
  return "ok";
}
