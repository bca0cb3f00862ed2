// Resolves a message's inline (cid:) images to local object URLs: the engine decides which
// attachment answers which reference; the bytes come through the provider. Object URLs live as
// long as this message's frame; a late answer for an older message is released at once. A list
// that needs refreshing shares the message's one content refetch with its attachment cards.

import { useCallback, useEffect, useMemo, useState } from "react";

import { call } from "../../engine";
import { type Attachment, currentMailProvider } from "../../mail";
import { refetchMessage } from "../attachments/files";
import { inlineLookingAll } from "./inlineLooking";
import { contentIdOf } from "./sanitize";

interface Inputs {
  messageId: string;
  bodyHtml: string;
  attachments?: Attachment[];
  expectInlineImages?: boolean;
  loadAttachment?: (attachmentId: string) => Promise<Blob>;
  refetchAttachments?: () => Promise<Attachment[]>;
}

export interface InlineImages {
  images: ReadonlyMap<string, string>;
  orphan: { url: string; alt: string } | null;
  /** True while references may still be resolved; they are kept until then. */
  pending: boolean;
}

const NONE: ReadonlyMap<string, string> = new Map();

function targetsOf(html: string): string[] {
  const doc = new DOMParser().parseFromString(html, "text/html");
  const refs: string[] = [];
  for (const img of doc.querySelectorAll("img[src]")) refs.push(img.getAttribute("src") ?? "");
  for (const el of doc.querySelectorAll("[background]"))
    refs.push(el.getAttribute("background") ?? "");
  for (const el of doc.querySelectorAll("imagedata[src], v\\:imagedata[src]"))
    refs.push(el.getAttribute("src") ?? "");
  return refs.filter((ref) => /^\s*cid:/i.test(ref));
}

function hasRealImage(html: string, resolved: ReadonlyMap<string, string>): boolean {
  const doc = new DOMParser().parseFromString(html, "text/html");
  return [...doc.querySelectorAll("img")].some((img) => {
    const src = (img.getAttribute("src") ?? "").trim();
    if (/^cid:/i.test(src)) return resolved.has(contentIdOf(src));
    return src !== "" && !/^mid:/i.test(src);
  });
}

export function useInlineImages(inputs: Inputs): InlineImages {
  const { messageId, bodyHtml, attachments, expectInlineImages = false } = inputs;
  const fromProvider = useCallback(
    async (attachmentId: string) =>
      (await currentMailProvider().getAttachment(messageId, attachmentId, { inline: true })).blob,
    [messageId],
  );
  const refetchFromProvider = useCallback(
    async () => (await refetchMessage(messageId)).attachments,
    [messageId],
  );
  const loadAttachment = inputs.loadAttachment ?? fromProvider;
  const refetchAttachments = inputs.refetchAttachments ?? refetchFromProvider;
  const plan = useMemo(
    () =>
      call("reading.inlinePlan", {
        html: bodyHtml,
        attachmentCount: attachments?.length ?? 0,
        expectInline: expectInlineImages,
      }),
    [bodyHtml, attachments, expectInlineImages],
  );
  const active = plan.resolve;
  // The answer is kept with the inputs it belongs to; other inputs mean "not resolved yet".
  const [done, setDone] = useState<{ for: unknown[]; result: InlineImages } | null>(null);
  const key = [messageId, bodyHtml, attachments, expectInlineImages];

  useEffect(() => {
    if (!active) return;
    let live = true;
    const urls: string[] = [];
    const forKey = [messageId, bodyHtml, attachments, expectInlineImages];
    const run = async () => {
      let list = attachments ?? [];
      if (plan.refetch) list = await refetchAttachments().catch(() => list);
      const looking = inlineLookingAll(list);
      const candidates = list.map((a, i) => ({
        id: a.id,
        filename: a.filename,
        mimeType: a.mimeType,
        contentId: a.contentId ?? "",
        sizeBytes: a.sizeBytes,
        isInline: a.isInline ?? false,
        inlineLooking: looking[i] ?? false,
      }));
      const targets = targetsOf(bodyHtml);
      const picks = call("reading.matchInlineImages", {
        targets,
        attachments: candidates,
        singleContentId: plan.singleContentId,
      });
      const images = new Map<string, string>();
      const load = async (id: string): Promise<string | null> => {
        const blob = await loadAttachment(id).catch(() => null);
        if (!blob) return null;
        const url = URL.createObjectURL(blob);
        urls.push(url);
        return url;
      };
      await Promise.all(
        targets.map(async (target, i) => {
          const id = picks[i];
          const url = id ? await load(id) : null;
          if (url) images.set(contentIdOf(target), url);
        }),
      );
      // A mail without a picture of its own shows the attached one it is probably about.
      let orphan: InlineImages["orphan"] = null;
      if (!hasRealImage(bodyHtml, images)) {
        const id = call("reading.orphanImage", { attachments: candidates });
        const file = list.find((a) => a.id === id);
        const url = id && file ? await load(id) : null;
        if (url && file) orphan = { url, alt: file.filename };
      }
      if (live) setDone({ for: forKey, result: { images, orphan, pending: false } });
      else urls.forEach((url) => URL.revokeObjectURL(url));
    };
    void run();
    return () => {
      live = false;
      urls.forEach((url) => URL.revokeObjectURL(url));
    };
  }, [
    active,
    plan,
    messageId,
    bodyHtml,
    attachments,
    expectInlineImages,
    loadAttachment,
    refetchAttachments,
  ]);

  if (!active) return { images: NONE, orphan: null, pending: false };
  if (done && done.for.every((value, i) => Object.is(value, key[i]))) return done.result;
  return { images: NONE, orphan: null, pending: /cid:/i.test(bodyHtml) };
}
