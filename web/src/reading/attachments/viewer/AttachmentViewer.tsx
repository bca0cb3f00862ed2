// The attachment viewer: a dialog over the page with the file shown by its kind, the actions
// (tab, browser, print, download, close) and the arrows to the message's other attachments.
// Escape or a click beside it closes it; its object URL is released when it closes or changes.

import { useEffect, useMemo, useRef, useState } from "react";
import { createPortal } from "react-dom";

import { openExternal } from "../../../host";
import { useT } from "../../../i18n";
import { toasts } from "../../../toast/ToastStore";
import { PaperclipIcon } from "../../icons";
import { MessageFrame } from "../../MessageFrame";
import { useDarkTheme } from "../../useDarkTheme";
import { sizeText, usableProviderLink } from "../files";
import type { ViewerBody, ViewerFile } from "../openFile";
import { openInTab, printInTab } from "../tabs";
import { ArchiveBody, CalendarBody, EmailBody, SheetsBody, SlidesBody } from "./bodies";
import { PdfView } from "./PdfView";

const PRINTABLE = new Set(["pdf", "image", "text", "html"]);

interface ViewerProps {
  file: ViewerFile;
  position: number;
  total: number;
  onClose: () => void;
  onMove: (step: -1 | 1) => void;
  onDownload: () => void;
}

function useObjectUrl(blob: Blob | null): string | null {
  const url = useMemo(() => (blob ? URL.createObjectURL(blob) : null), [blob]);
  useEffect(() => () => (url ? URL.revokeObjectURL(url) : undefined), [url]);
  return url;
}

function Fallback(props: {
  body: ViewerBody & { variant: "fallback" };
  file: ViewerFile;
  onDownload: () => void;
}) {
  const { body, file, onDownload } = props;
  const t = useT();
  const link = usableProviderLink(file.attachment);
  return (
    <div className="viewer-fallback" role="status">
      <p>{body.hint}</p>
      {body.reason && (
        <p className="viewer-note">{t("attachments.fallback.reason", { message: body.reason })}</p>
      )}
      <p className="viewer-fallback__actions">
        {file.blob && (
          <button
            type="button"
            onClick={() => openInTab(file.blob as Blob, file.attachment.filename)}
          >
            {t("attachments.fallback.openTab")}
          </button>
        )}
        {link && (
          <button type="button" onClick={() => void openExternal(link)}>
            {t("attachments.fallback.openBrowser")}
          </button>
        )}
        <button type="button" onClick={onDownload}>
          {t("attachments.fallback.download")}
        </button>
      </p>
    </div>
  );
}

function Body(props: { file: ViewerFile; url: string | null; onDownload: () => void }) {
  const { file, url, onDownload } = props;
  const t = useT();
  const dark = useDarkTheme();
  // A file the browser cannot show after all falls back, with what to do instead.
  const [broken, setBroken] = useState<{ for: ViewerFile; body: ViewerBody } | null>(null);
  const body = broken?.for === file ? broken.body : file.body;
  const fail = (hint: string, reason?: string) =>
    setBroken({ for: file, body: { variant: "fallback", hint, ...(reason ? { reason } : {}) } });
  const name = file.attachment.filename;

  switch (body.variant) {
    case "image":
      return (
        <img
          className="viewer-image"
          src={url ?? undefined}
          alt={name}
          onError={() => fail(t("attachments.image.unreadable"))}
        />
      );
    case "pdf":
      return file.blob ? (
        <PdfView
          blob={file.blob}
          onFailed={(reason) => fail(t("attachments.pdf.unreadable"), reason)}
        />
      ) : null;
    case "audio":
      return (
        <figure className="viewer-media">
          <figcaption>{name}</figcaption>
          <audio
            controls
            src={url ?? undefined}
            onError={() => fail(t("attachments.media.unplayable"))}
          />
        </figure>
      );
    case "video":
      return (
        <video
          className="viewer-media"
          controls
          src={url ?? undefined}
          onError={() => fail(t("attachments.media.unplayable"))}
        />
      );
    case "html":
      // Its own opaque origin: no scripts, no access to the interface or its storage.
      return <iframe className="viewer-html" sandbox="" src={url ?? undefined} title={name} />;
    case "text":
      return <pre className="viewer-text">{body.text}</pre>;
    case "calendar":
      return <CalendarBody events={body.events} />;
    case "email":
      return <EmailBody message={body.message} filename={name} />;
    case "zip":
      return <ArchiveBody listing={body.listing} />;
    case "presentation":
      return <SlidesBody slides={body.slides} />;
    case "spreadsheet":
      return <SheetsBody sheets={body.sheets} />;
    case "word":
      return (
        <MessageFrame
          messageId={`docx-${file.attachment.id}`}
          bodyHtml={body.html}
          blockTrackers
          dark={dark}
          viewport="reading"
        />
      );
    case "fallback":
      return <Fallback body={body} file={file} onDownload={onDownload} />;
  }
}

export function AttachmentViewer({
  file,
  position,
  total,
  onClose,
  onMove,
  onDownload,
}: ViewerProps) {
  const t = useT();
  const url = useObjectUrl(file.blob);
  const dialog = useRef<HTMLDivElement>(null);
  const link = usableProviderLink(file.attachment);
  const actions = useRef({ onClose, onMove });
  useEffect(() => {
    actions.current = { onClose, onMove };
  });

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    dialog.current?.focus();
    // While the viewer is open its keys are its own; the list's shortcuts wait.
    const onKey = (event: KeyboardEvent) => {
      event.stopPropagation();
      if (event.key === "Escape") {
        event.preventDefault();
        actions.current.onClose();
      } else if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
        if ((event.target as HTMLElement | null)?.closest?.("input, textarea, select")) return;
        event.preventDefault();
        actions.current.onMove(event.key === "ArrowLeft" ? -1 : 1);
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      before?.focus?.();
    };
  }, []);

  const print = () => {
    if (!file.blob || !PRINTABLE.has(file.body.variant)) {
      toasts.push({ message: t("attachments.print.unsupported"), durationMs: 3500 });
    } else if (!printInTab(file.blob, file.attachment.filename)) {
      toasts.push({ message: t("attachments.print.blocked"), durationMs: 4000 });
    }
  };

  // Above everything on the page, whatever the message's box clips or stacks.
  return createPortal(
    <div
      className="viewer-overlay"
      onMouseDown={(event) => event.target === event.currentTarget && onClose()}
    >
      <div
        ref={dialog}
        className="viewer"
        role="dialog"
        aria-modal="true"
        aria-label={t("attachments.viewer.label", { name: file.attachment.filename })}
        tabIndex={-1}
        data-variant={file.body.variant}
      >
        <header className="viewer__header">
          <PaperclipIcon />
          <strong className="viewer__name" title={file.attachment.filename}>
            {file.attachment.filename}
          </strong>
          <span className="viewer__size">
            {sizeText(file.blob?.size ?? file.attachment.sizeBytes)}
          </span>
          {total > 1 && (
            <span className="viewer__nav">
              <button
                type="button"
                aria-label={t("attachments.viewer.previous")}
                onClick={() => onMove(-1)}
              >
                ‹
              </button>
              <span>{t("attachments.viewer.position", { count: position + 1, total })}</span>
              <button
                type="button"
                aria-label={t("attachments.viewer.next")}
                onClick={() => onMove(1)}
              >
                ›
              </button>
            </span>
          )}
          <span className="viewer__actions">
            {file.blob && (
              <button
                type="button"
                title={t("attachments.viewer.tabHint")}
                onClick={() => openInTab(file.blob as Blob, file.attachment.filename)}
              >
                {t("attachments.viewer.tab")}
              </button>
            )}
            {link && (
              <button
                type="button"
                title={t("attachments.viewer.browserHint")}
                onClick={() => void openExternal(link)}
              >
                {t("attachments.viewer.browser")}
              </button>
            )}
            <button type="button" onClick={print}>
              {t("attachments.viewer.print")}
            </button>
            <button type="button" title={t("attachments.viewer.downloadHint")} onClick={onDownload}>
              {t("attachments.viewer.download")}
            </button>
            <button type="button" className="viewer__close" onClick={onClose}>
              {t("attachments.viewer.close")}
            </button>
          </span>
        </header>
        <div className="viewer__body">
          <Body key={`${file.attachment.id}`} file={file} url={url} onDownload={onDownload} />
        </div>
      </div>
    </div>,
    document.body,
  );
}
