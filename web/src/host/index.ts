// The interface's only branches between the desktop host and a plain browser, and typed access to
// the host's command bridge. In the desktop window the host places `window.__TARVEL_HOST__` in the
// page (interface origin only); its absence means a plain browser.

export type MessageKind = "info" | "warning" | "error";
export type MessageButtons =
  "Ok" | "OkCancel" | "YesNo" | "YesNoCancel" | { ok: string; cancel?: string };

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  multiple?: boolean;
  directory?: boolean;
  filters?: FileFilter[];
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: FileFilter[];
}

type NoArgs = Record<string, never>;

/** Every command the host answers, with its arguments and result. */
export interface HostCommands {
  save_file: { args: { path: string; contents: number[] }; result: null };
  "plugin:opener|open_url": { args: { url: string }; result: null };
  "plugin:opener|reveal_item_in_dir": { args: { path: string }; result: null };
  "plugin:dialog|message": {
    args: { message: string; title?: string; kind?: MessageKind; buttons?: MessageButtons };
    result: string;
  };
  "plugin:dialog|open": { args: { options?: OpenDialogOptions }; result: string | string[] | null };
  "plugin:dialog|save": { args: { options?: SaveDialogOptions }; result: string | null };
  "plugin:deep-link|get_current": { args: NoArgs; result: string[] | null };
  "plugin:process|exit": { args: { code?: number }; result: null };
  "plugin:process|restart": { args: NoArgs; result: null };
  "plugin:app|version": { args: NoArgs; result: string };
  "plugin:app|name": { args: NoArgs; result: string };
  "plugin:app|identifier": { args: NoArgs; result: string };
  "plugin:event|emit": { args: { event: string; payload?: unknown }; result: null };
  "plugin:updater|check": { args: NoArgs; result: UpdateOffer | null };
  "plugin:updater|download": { args: NoArgs; result: null };
  "plugin:updater|install": { args: NoArgs; result: null };
  "plugin:updater|download_and_install": { args: NoArgs; result: null };
  get_secret: { args: { name: string }; result: string | null };
  set_secret: { args: { name: string; value: string }; result: null };
  delete_secret: { args: { name: string }; result: null };
  outside_fetch: {
    args: { url: string; method?: string; headers?: Record<string, string>; body?: string };
    result: OutsideAnswer;
  };
  play_sound: { args: { tones: readonly Tone[] }; result: null };
  open_file_window: {
    args: { title: string; type: string; contents: number[]; print?: boolean };
    result: null;
  };
}

/** One synthesised tone of a sound cue; times in seconds, frequencies in Hz. */
export interface Tone {
  wave: "sine" | "triangle";
  from: number;
  /** Glides exponentially from `from` to here over the duration. */
  to?: number;
  start?: number;
  duration: number;
  peak: number;
  attack?: number;
}

/** What "plugin:updater|check" offers when a newer version exists. */
export interface UpdateOffer {
  version: string;
  currentVersion: string;
  date: string | null;
  body: string | null;
  rawJson: unknown;
}

/** The host's answer to an outside request; non-2xx statuses are answers too. */
export interface OutsideAnswer {
  status: number;
  url: string;
  headers: Record<string, string>;
  body: string;
}

/** Host events and their payloads. */
export interface HostEvents {
  "deep-link://new-url": string[];
}

export interface HostEvent<P> {
  event: string;
  id: number;
  payload: P;
}

export type Unlisten = () => Promise<void>;

/** The page object the desktop host installs. */
export interface HostBridge {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  listen(event: string, handler: (event: HostEvent<unknown>) => void): Promise<Unlisten>;
  /** The service this window talks to (the host's setting), without a trailing slash. */
  readonly serviceOrigin?: string;
}

declare global {
  interface Window {
    __TARVEL_HOST__?: HostBridge;
  }
}

/** A refused or failed host command; `message` is the host's own text. */
export class HostError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "HostError";
  }
}

function bridge(): HostBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__TARVEL_HOST__;
}

/** The service the desktop host is set to talk to; undefined in a plain browser. */
export function hostServiceOrigin(): string | undefined {
  const origin = bridge()?.serviceOrigin;
  return typeof origin === "string" && /^https?:\/\/[^/]+$/.test(origin) ? origin : undefined;
}

/** True inside the desktop host, false in a plain browser. */
export function isDesktopHost(): boolean {
  return bridge() !== undefined;
}

type ArgsOf<C extends keyof HostCommands> = HostCommands[C]["args"];

export async function invoke<C extends keyof HostCommands>(
  cmd: C,
  ...args: ArgsOf<C> extends NoArgs ? [] : [ArgsOf<C>]
): Promise<HostCommands[C]["result"]> {
  const host = bridge();
  if (!host) throw new HostError(`not running in the desktop host (${cmd})`);
  try {
    return (await host.invoke(cmd, args[0] ?? {})) as HostCommands[C]["result"];
  } catch (err) {
    throw new HostError(typeof err === "string" ? err : String(err));
  }
}

export async function listen<E extends keyof HostEvents>(
  event: E,
  handler: (event: HostEvent<HostEvents[E]>) => void,
): Promise<Unlisten> {
  const host = bridge();
  if (!host) throw new HostError(`not running in the desktop host (listen ${event})`);
  return host.listen(event, handler as (event: HostEvent<unknown>) => void);
}

/** Opens an address with the system's handler, or in a new browser tab without opener or referrer. */
export async function openExternal(url: string): Promise<void> {
  if (isDesktopHost()) {
    await invoke("plugin:opener|open_url", { url });
    return;
  }
  window.open(url, "_blank", "noopener,noreferrer");
}

/** Saves bytes under a name the user picks; false when the user cancelled. */
export async function saveBlobAs(blob: Blob, suggestedName: string): Promise<boolean> {
  if (isDesktopHost()) {
    const path = await invoke("plugin:dialog|save", { options: { defaultPath: suggestedName } });
    if (path === null) return false;
    const contents = Array.from(new Uint8Array(await blob.arrayBuffer()));
    await invoke("save_file", { path, contents });
    return true;
  }
  const href = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = href;
  link.download = suggestedName;
  link.rel = "noopener";
  link.click();
  URL.revokeObjectURL(href);
  return true;
}

/** A modal OK/Cancel question; resolves true only when the user chose OK. */
export async function confirmDialog(
  message: string,
  options: { title?: string; kind?: MessageKind } = {},
): Promise<boolean> {
  if (!isDesktopHost()) return window.confirm(message);
  const answer = await invoke("plugin:dialog|message", {
    message,
    buttons: "OkCancel",
    kind: options.kind ?? "warning",
    ...(options.title === undefined ? {} : { title: options.title }),
  });
  return answer === "Ok";
}
