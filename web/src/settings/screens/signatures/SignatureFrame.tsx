// A signature drawn in a frame of its own: no script runs in it (sandbox without scripts, a
// content policy in the document) and its styles cannot reach the settings screen. Editable, it
// is the editing surface; otherwise it is the preview. The parent fills and reads the document
// through the same origin.

import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";

import { FRAME_SKELETON, mountSignature } from "./mountSignature";

export interface SignatureFrameProps {
  html: string;
  /** A new value redraws the content (after an import, a template, a clear). */
  version: string;
  editable?: boolean;
  label: string;
  minHeight?: number;
  onInput?: (html: string) => void;
  onPaste?: (event: ClipboardEvent) => void;
  onDrop?: (event: DragEvent) => void;
  onReady?: (doc: Document | null) => void;
}

const MAX_HEIGHT = 900;

export function SignatureFrame(props: SignatureFrameProps) {
  const { version, editable = false, label, minHeight = 60 } = props;
  const frame = useRef<HTMLIFrameElement>(null);
  const [height, setHeight] = useState(minHeight);
  const [loaded, setLoaded] = useState(false);
  const handlers = useRef(props);
  useLayoutEffect(() => {
    handlers.current = props;
  });

  const measure = useCallback(() => {
    const doc = frame.current?.contentDocument;
    if (!doc?.body) return;
    const next = Math.min(MAX_HEIGHT, Math.max(minHeight, doc.documentElement.scrollHeight));
    // Small changes are ignored so a layout that follows the frame's height cannot grow forever.
    setHeight((current) => (Math.abs(current - next) > 4 ? next : current));
  }, [minHeight]);

  // The content is drawn when its version changes; edits in between belong to the frame, so
  // typing never resets the caret.
  useEffect(() => {
    const doc = frame.current?.contentDocument;
    if (!loaded || !doc?.body) return;
    mountSignature(doc, handlers.current.html);
    for (const image of Array.from(doc.images)) image.addEventListener("load", measure);
    measure();
    // Only a new version redraws; the HTML of that moment is read through the ref.
  }, [loaded, version, measure]);

  const onLoad = () => {
    const doc = frame.current?.contentDocument ?? null;
    handlers.current.onReady?.(doc);
    if (!doc?.body) return;
    if (editable) {
      doc.body.setAttribute("contenteditable", "true");
      doc.body.setAttribute("spellcheck", "true");
      doc.body.setAttribute("role", "textbox");
      doc.body.setAttribute("aria-multiline", "true");
      doc.body.setAttribute("aria-label", label);
    }
    doc.addEventListener("input", () => {
      handlers.current.onInput?.(doc.body.innerHTML);
      measure();
    });
    doc.addEventListener("paste", (event) => handlers.current.onPaste?.(event));
    doc.addEventListener("drop", (event) => handlers.current.onDrop?.(event));
    // Links in a signature are for the recipient; a click here never follows one.
    doc.addEventListener("click", (event) => {
      if ((event.target as Element | null)?.closest?.("a")) event.preventDefault();
    });
    setLoaded(true);
  };

  useEffect(() => {
    if (!editable) return;
    const timer = setInterval(measure, 500);
    return () => clearInterval(timer);
  }, [editable, measure]);

  return (
    <iframe
      ref={frame}
      className={editable ? "signature-frame signature-frame--edit" : "signature-frame"}
      title={label}
      sandbox="allow-same-origin"
      srcDoc={FRAME_SKELETON}
      style={{ height }}
      onLoad={onLoad}
    />
  );
}
