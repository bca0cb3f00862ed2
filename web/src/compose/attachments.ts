// The files one composer holds. Small files are read into a data URL (they survive a draft save
// as text); larger ones stay behind an object URL, which is released as soon as the file leaves
// the composer. Too large files are refused.

import { useEffect, useState, useSyncExternalStore } from "react";

import { call, randomBase36 } from "../engine";
import type { ComposeAttachment } from "./types";

export interface HolderPlatform {
  now: () => number;
  random: (length: number) => string;
  readDataUrl: (file: Blob) => Promise<string>;
  createObjectUrl: (file: Blob) => string;
  revokeObjectUrl: (url: string) => void;
}

function readDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(typeof reader.result === "string" ? reader.result : "");
    reader.onerror = () => reject(reader.error ?? new Error("Bestand niet gelezen"));
    reader.readAsDataURL(file);
  });
}

export const browserPlatform: HolderPlatform = {
  now: () => Date.now(),
  random: randomBase36,
  readDataUrl,
  createObjectUrl: (file) => URL.createObjectURL(file),
  revokeObjectUrl: (url) => URL.revokeObjectURL(url),
};

export class AttachmentHolder {
  private items: ComposeAttachment[] = [];
  private readonly listeners = new Set<() => void>();

  constructor(private readonly platform: HolderPlatform = browserPlatform) {}

  get list(): readonly ComposeAttachment[] {
    return this.items;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** An ordinary attachment; null (and nothing held) when the file is too large. */
  add(file: File): Promise<ComposeAttachment | null> {
    return this.hold(file, false);
  }

  /** An image placed in the text, with a fresh content id; null when too large. */
  addInline(file: File): Promise<ComposeAttachment | null> {
    return this.hold(file, true);
  }

  hydrate(list: readonly ComposeAttachment[]): void {
    this.release(this.items.filter((a) => !list.some((b) => b.objectUrl === a.objectUrl)));
    this.set([...list]);
  }

  remove(id: string): void {
    this.release(this.items.filter((a) => a.id === id));
    this.set(this.items.filter((a) => a.id !== id));
  }

  clear(): void {
    this.release(this.items);
    this.set([]);
  }

  private async hold(file: File, isInline: boolean): Promise<ComposeAttachment | null> {
    const holding = call("compose.attachmentHolding", { sizeBytes: file.size });
    if (holding === "refused") return null;
    const { now, random } = this.platform;
    const ms = now();
    const attachment: ComposeAttachment = {
      id: call("ids.make", { prefix: "att", ms, random: random(5) }),
      filename: file.name || "bijlage",
      mimeType: file.type || "application/octet-stream",
      sizeBytes: file.size,
      isInline,
    };
    if (isInline) attachment.contentId = `inline-${ms}-${random(8)}@tarvel`;
    if (holding === "dataUrl") attachment.dataUrl = await this.platform.readDataUrl(file);
    else attachment.objectUrl = this.platform.createObjectUrl(file);
    this.set([...this.items, attachment]);
    return attachment;
  }

  private release(list: readonly ComposeAttachment[]): void {
    for (const a of list) if (a.objectUrl) this.platform.revokeObjectUrl(a.objectUrl);
  }

  private set(items: ComposeAttachment[]): void {
    this.items = items;
    for (const listener of this.listeners) listener();
  }
}

/** One holder per composer, emptied (and its object URLs released) when the composer goes. */
export function useAttachmentHolder(): [AttachmentHolder, readonly ComposeAttachment[]] {
  const [holder] = useState(() => new AttachmentHolder());
  const list = useSyncExternalStore(holder.subscribe, () => holder.list);
  useEffect(() => () => holder.clear(), [holder]);
  return [holder, list];
}
