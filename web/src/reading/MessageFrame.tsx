// One received message's HTML in an isolated frame: sanitised, trackers stripped when the user
// blocks them, inline images resolved from the attachments, grown to its content's height. The
// frame may not run scripts, submit forms, open windows or navigate; every link click is caught
// here and only web, mail and phone addresses leave — through the system's handler.

import "./messageFrame.css";

import { useEffect, useMemo, useRef, useState } from "react";

import { call } from "../engine";
import { isDesktopHost, openExternal } from "../host";
import type { Attachment } from "../mail";
import { CONTENT_CLASS, FRAME_SKELETON, mountMail } from "./render/frameDocument";
import { clickTarget, type RenderedMail, renderMailHtml } from "./render/sanitize";
import { useInlineImages } from "./render/useInlineImages";

export type FrameViewport = "reading" | "thread" | "compact" | "forward";

export interface MessageFrameProps {
  messageId: string;
  bodyHtml: string;
  attachments?: Attachment[];
  expectInlineImages?: boolean;
  blockTrackers: boolean;
  dark: boolean;
  viewport?: FrameViewport;
  /** The image bytes of an attachment (fetched with the session). */
  loadAttachment?: (attachmentId: string) => Promise<Blob>;
  /** The message again with a fresh attachment list (asked once per frame). */
  refetchAttachments?: () => Promise<Attachment[]>;
}

function escapeText(text: string): HTMLElement {
  const doc = new DOMParser().parseFromString("<!doctype html><body></body>", "text/html");
  const pre = doc.createElement("pre");
  pre.style.whiteSpace = "pre-wrap";
  pre.textContent = text;
  const body = doc.createElement("div");
  body.append(pre);
  return body;
}

const XLINK = "http://www.w3.org/1999/xlink";

/** The address of the link a click landed in: HTML and SVG links, `href` or SVG's `xlink:href`. */
function linkHref(target: EventTarget | null): string | null {
  const link = (target as Element | null)?.closest?.("a, area");
  if (!link) return null;
  return link.getAttribute("href") ?? link.getAttributeNS(XLINK, "href");
}

export function MessageFrame(props: MessageFrameProps) {
  const { messageId, bodyHtml, blockTrackers, dark, viewport = "reading" } = props;
  const frame = useRef<HTMLIFrameElement>(null);
  // The height belongs to one document; a new message or body starts from the minimum.
  const [measured, setMeasured] = useState<{ for: string; height: number } | null>(null);
  const documentKey = `${messageId}\u0000${bodyHtml}`;
  const height = measured?.for === documentKey ? measured.height : null;
  const inline = useInlineImages(props);

  const rendered = useMemo<RenderedMail>(() => {
    try {
      return renderMailHtml(bodyHtml, {
        blockTrackers,
        desktop: isDesktopHost(),
        inlineImages: inline.images,
        keepUnresolvedInline: inline.pending,
        orphanImage: inline.orphan,
      });
    } catch {
      // Never the raw markup: the text of the mail, escaped.
      const text =
        new DOMParser().parseFromString(bodyHtml, "text/html").body.textContent ?? bodyHtml;
      return { body: escapeText(text), base: null };
    }
  }, [bodyHtml, blockTrackers, inline.images, inline.orphan, inline.pending]);

  useEffect(() => {
    const element = frame.current;
    if (!element) return;
    let cleanup: (() => void) | null = null;
    const mount = () => {
      cleanup?.();
      const doc = element.contentDocument;
      if (!doc) return;
      const content = mountMail(doc, rendered.body.cloneNode(true) as HTMLElement, dark);
      if (!content) return;
      const measure = () => {
        const root = doc.documentElement;
        const contentHeight = Math.max(
          content.scrollHeight + 24,
          doc.body.scrollHeight,
          root.scrollHeight,
        );
        setMeasured((last) => {
          const current = last?.for === documentKey ? last.height : null;
          const next = call("reading.frameHeight", {
            viewport,
            windowHeight: window.innerHeight,
            measured: contentHeight,
            ...(current === null ? {} : { current }),
          });
          return next === current ? last : { for: documentKey, height: next };
        });
      };
      const onClick = (event: MouseEvent) => {
        const href = linkHref(event.target);
        if (href === null) return;
        // Nothing in the frame navigates; what may leave, leaves through the system's handler.
        event.preventDefault();
        const target = clickTarget(href, rendered.base);
        if (target) void openExternal(target);
      };
      const onKey = (event: KeyboardEvent) => {
        element.dispatchEvent(
          new KeyboardEvent("keydown", {
            key: event.key,
            code: event.code,
            shiftKey: event.shiftKey,
            ctrlKey: event.ctrlKey,
            altKey: event.altKey,
            metaKey: event.metaKey,
            bubbles: true,
          }),
        );
      };
      const win = doc.defaultView;
      const resize = win ? new win.ResizeObserver(measure) : null;
      resize?.observe(content);
      const mutations = win ? new win.MutationObserver(measure) : null;
      mutations?.observe(content, {
        subtree: true,
        childList: true,
        attributes: true,
        characterData: true,
      });
      doc.addEventListener("click", onClick, true);
      doc.addEventListener("auxclick", onClick, true);
      doc.addEventListener("keydown", onKey);
      win?.addEventListener("tarvel-measure", measure);
      measure();
      cleanup = () => {
        win?.removeEventListener("tarvel-measure", measure);
        resize?.disconnect();
        mutations?.disconnect();
        doc.removeEventListener("click", onClick, true);
        doc.removeEventListener("auxclick", onClick, true);
        doc.removeEventListener("keydown", onKey);
      };
    };
    if (element.contentDocument?.querySelector(`.${CONTENT_CLASS}`)) mount();
    element.addEventListener("load", mount);
    // The window's height bounds the compact and forward views.
    const onResize = () => element.contentWindow?.dispatchEvent(new Event("tarvel-measure"));
    window.addEventListener("resize", onResize);
    return () => {
      element.removeEventListener("load", mount);
      window.removeEventListener("resize", onResize);
      cleanup?.();
    };
  }, [rendered, dark, viewport, documentKey]);

  const minimum = viewport === "compact" ? 100 : 120;
  return (
    <iframe
      ref={frame}
      className="message-frame"
      title={`mail-html-${messageId}`}
      sandbox="allow-same-origin"
      srcDoc={FRAME_SKELETON}
      loading="lazy"
      style={{ height: height ?? minimum }}
    />
  );
}
