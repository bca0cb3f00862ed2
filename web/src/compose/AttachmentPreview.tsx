// A held file shown before sending: images as images, PDFs drawn page by page, text held as data
// URL as text; for other types a tab or a download. Nothing the file holds runs here: no HTML or
// SVG document is opened in the window's origin.

import { useEffect, useMemo, useRef, useState } from "react";

import { useT } from "../i18n";
import { openInTab, PdfView } from "../reading";
import { sizeText } from "./AttachmentChips";
import type { ComposeAttachment } from "./types";

function decodeText(dataUrl: string): string {
  const comma = dataUrl.indexOf(",");
  const payload = dataUrl.slice(comma + 1);
  try {
    const bytes = Uint8Array.from(atob(payload), (c) => c.charCodeAt(0));
    return new TextDecoder().decode(bytes);
  } catch {
    return "";
  }
}

const RASTER = /^image\/(png|jpe?g|gif|webp|bmp|avif)$/i;
const PDF = /^application\/pdf$/i;

/** The held bytes as a file of the attachment's type. */
function useHeldBlob(url: string | undefined, type: string): Blob | null {
  const [blob, setBlob] = useState<Blob | null>(null);
  useEffect(() => {
    if (!url) return;
    let live = true;
    fetch(url)
      .then((r) => r.blob())
      .then((b) => {
        if (live) setBlob(b.type === type ? b : new Blob([b], { type }));
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [url, type]);
  return blob;
}

export function AttachmentPreview({
  attachment,
  onClose,
}: {
  attachment: ComposeAttachment;
  onClose: () => void;
}) {
  const t = useT();
  const close = useRef<HTMLButtonElement>(null);
  const url = attachment.dataUrl ?? attachment.objectUrl;
  const [pdfFailed, setPdfFailed] = useState(false);
  const kind = !url
    ? "missing"
    : RASTER.test(attachment.mimeType)
      ? "image"
      : PDF.test(attachment.mimeType) && !pdfFailed
        ? "pdf"
        : attachment.mimeType.startsWith("text/") && attachment.dataUrl
          ? "text"
          : "other";
  const blob = useHeldBlob(
    kind === "pdf" || kind === "other" ? url : undefined,
    attachment.mimeType,
  );
  const text = useMemo(
    () => (kind === "text" && attachment.dataUrl ? decodeText(attachment.dataUrl) : ""),
    [kind, attachment.dataUrl],
  );
  useEffect(() => close.current?.focus(), []);
  return (
    <div
      className="composer-preview"
      role="dialog"
      aria-modal="true"
      aria-label={attachment.filename}
      onKeyDown={(e) => {
        if (e.key !== "Escape") return;
        e.stopPropagation();
        onClose();
      }}
    >
      <div className="composer-preview__card">
        <header className="composer-preview__head">
          <strong>{attachment.filename}</strong>
          <span>{sizeText(attachment.sizeBytes)}</span>
          {url && (
            <a href={url} download={attachment.filename} title={t("compose.preview.download")}>
              {t("compose.preview.download")}
            </a>
          )}
          <button ref={close} type="button" onClick={onClose} title={t("compose.closeEsc")}>
            ×
          </button>
        </header>
        {kind === "image" && url && <img src={url} alt={attachment.filename} />}
        {kind === "text" && <pre className="composer-preview__text">{text}</pre>}
        {kind === "pdf" && blob && <PdfView blob={blob} onFailed={() => setPdfFailed(true)} />}
        {kind === "other" && (
          <p>
            <strong>
              {t("compose.preview.noPreview", {
                name: attachment.mimeType || t("compose.preview.thisType"),
              })}
            </strong>
            <br />
            {t("compose.preview.noPreviewHint")}
            <span className="composer-preview__actions">
              <button
                type="button"
                disabled={!blob}
                onClick={() => blob && openInTab(blob, attachment.filename)}
              >
                {t("compose.preview.openTab")}
              </button>
              {url && (
                <a href={url} download={attachment.filename}>
                  {t("compose.preview.downloadShort")}
                </a>
              )}
            </span>
          </p>
        )}
        {kind === "missing" && (
          <p>
            <strong>{t("compose.preview.missing")}</strong>
            <br />
            {t("compose.preview.missingHint")}
          </p>
        )}
      </div>
    </div>
  );
}
