// Changes to the account's signatures. Every stored HTML is sanitised first; the text form comes
// from the engine; the legacy plain-text signature follows the default one.

import { call, randomBase36, type SignatureRecord } from "../../../engine";
import { settingsStore } from "../../SettingsStore";
import { sanitizeSignatureHtml } from "./sanitizeSignature";

export type { SignatureRecord };

export const DEFAULT_ACCENT = "#14b8a6";
export const MIN_WIDTH = 260;
export const MAX_WIDTH = 640;
export const WIDTH_PRESETS = [320, 360, 400, 480, 560] as const;
export const LOGO_LIMIT_BYTES = 600 * 1024;
export const INLINE_IMAGE_LIMIT_BYTES = 400 * 1024;

export const FONTS = [
  { id: "segoe", label: "Segoe UI / Arial" },
  { id: "arial", label: "Arial" },
  { id: "verdana", label: "Verdana" },
  { id: "trebuchet", label: "Trebuchet" },
  { id: "georgia", label: "Georgia" },
  { id: "times", label: "Times" },
  { id: "courier", label: "Courier" },
] as const;

export const FONT_SIZES = [10, 11, 12, 13, 14, 16] as const;

export const LOGO_SIZES = {
  s: { logoMaxHeightPx: 36, logoMaxWidthPx: 120 },
  m: { logoMaxHeightPx: 48, logoMaxWidthPx: 160 },
  l: { logoMaxHeightPx: 64, logoMaxWidthPx: 200 },
} as const;

export type LogoSize = keyof typeof LOGO_SIZES;

export const LAYOUTS = ["logo-left", "logo-top", "logo-bottom", "logo-right", "no-logo"] as const;
export const DIVIDERS = ["accent-bar", "top-line", "none"] as const;

function account() {
  return settingsStore().getState().account;
}

function signatures(): SignatureRecord[] {
  return account().signatures;
}

function save(list: SignatureRecord[], extra: Partial<ReturnType<typeof account>> = {}): void {
  const current = account();
  const defaultId = extra.defaultSignatureId ?? current.defaultSignatureId;
  const chosen = list.find((s) => s.id === defaultId) ?? list[0];
  const legacy = chosen
    ? call("signatures.text", { signature: chosen, displayName: "" })
    : current.signature;
  settingsStore()
    .getState()
    .setAccount({ ...extra, signatures: list as typeof current.signatures, signature: legacy });
}

export function newSignatureId(): string {
  return `sig-${Date.now()}-${randomBase36(4)}`;
}

/** Changes one signature's fields (design, name, widths). */
export function updateSignature(id: string, patch: Partial<SignatureRecord>): void {
  save(signatures().map((s) => (s.id === id ? { ...s, ...patch } : s)));
}

/** Stores edited HTML (sanitised) with its text form. */
export function storeSignatureHtml(id: string, html: string): string {
  const clean = sanitizeSignatureHtml(html);
  updateSignature(id, { bodyHtml: clean, body: call("signatures.htmlToText", { html: clean }) });
  return clean;
}

export interface ImportOutcome {
  ok: boolean;
  warnings: string[];
}

/** Imports finished HTML (a file, the source view or a paste) into a signature. */
export function importSignatureHtml(id: string, text: string): ImportOutcome {
  const result = call("signatures.import", { text });
  const clean = result.html ? sanitizeSignatureHtml(result.html) : "";
  if (!clean) return { ok: false, warnings: [] };
  const patch: Partial<SignatureRecord> = {
    bodyHtml: clean,
    body: call("signatures.htmlToText", { html: clean }),
  };
  if (result.complex) {
    const width = result.designWidth ?? 560;
    Object.assign(patch, {
      layout: "no-logo",
      divider: "none",
      logo: undefined,
      signatureDesignWidthPx: width,
      signatureMaxWidthPx: Math.min(MAX_WIDTH, Math.max(MIN_WIDTH, width)),
    });
  }
  updateSignature(id, patch);
  return { ok: true, warnings: result.warnings };
}

export function isComplexHtml(html: string | undefined): boolean {
  if (!html) return false;
  if (/<(table|td|th)\b/i.test(html)) return true;
  return html.length > 400 && /<img\b/i.test(html);
}

export function addSignature(name: string, displayName: string, email: string): string {
  const id = newSignatureId();
  const starter: SignatureRecord = {
    id,
    name,
    body: `${displayName || "Jij"}\n${email}`.trim(),
    layout: "no-logo",
    accent: DEFAULT_ACCENT,
  };
  save([...signatures(), starter]);
  return id;
}

/** Removes a signature while others remain; the default and mailbox choices move along. */
export function removeSignature(id: string): void {
  const list = signatures().filter((s) => s.id !== id);
  if (list.length === 0) return;
  const current = account();
  const byMailbox = Object.fromEntries(
    Object.entries(current.defaultSignatureIdByMailbox ?? {}).filter(([, sig]) => sig !== id),
  );
  save(list, {
    defaultSignatureId:
      current.defaultSignatureId === id ? list[0]!.id : current.defaultSignatureId,
    defaultSignatureIdByMailbox: byMailbox,
  });
}

export function makeDefault(id: string): void {
  save(signatures(), { defaultSignatureId: id });
}

export function chooseForMailbox(mailboxId: string, signatureId: string): void {
  const current = account();
  save(signatures(), {
    defaultSignatureIdByMailbox: {
      ...(current.defaultSignatureIdByMailbox ?? {}),
      [mailboxId]: signatureId,
    },
  });
}

/** Back to a plain starter: the name, a title line and the address; no logo or widths. */
export function clearSignature(id: string, displayName: string, email: string): void {
  const body = [displayName || "Jij", "Functie · Bedrijf", email].filter(Boolean).join("\n");
  updateSignature(id, {
    body,
    bodyHtml: undefined,
    logo: undefined,
    layout: "no-logo",
    divider: "none",
    signatureMaxWidthPx: undefined,
    signatureDesignWidthPx: undefined,
  });
}

/** "{name} — {first non-empty line, 32 characters}" for the mailbox choice. */
export function optionLabel(signature: SignatureRecord, displayName: string): string {
  const text = call("signatures.text", { signature, displayName });
  const first = text.split("\n").find((line) => line.trim() !== "") ?? "";
  const name = signature.name?.trim() || "Naamloos";
  return first ? `${name} — ${first.trim().slice(0, 32)}` : name;
}
