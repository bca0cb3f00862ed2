// One attachment under a message: a preview as the user's setting allows (icon only, the content,
// or the content blurred), the name and size, and "Bekijk" to open it in the viewer.

import { useEffect, useState } from "react";

import { call } from "../../engine";
import { useT } from "../../i18n";
import type { Attachment } from "../../mail";
import { useSettings } from "../../settings";
import { sizeText } from "./files";
import { type AttachmentKind, KindIcon } from "./KindIcon";
import { imageThumbnail, pdfThumbnail, textSnippet } from "./previews";

interface CardProps {
  messageId: string;
  attachment: Attachment;
  compact: boolean;
  opening: boolean;
  onOpen: () => void;
}

type Preview =
  | { state: "loading" }
  | { state: "failed" }
  | { state: "image"; url: string }
  | { state: "text"; text: string };

type PreviewKind = "image" | "pdf" | "text" | "html" | null;

function previewKind(kind: AttachmentKind): PreviewKind {
  if (kind === "image" || kind === "pdf" || kind === "text" || kind === "html") return kind;
  return null;
}

function usePreview(
  messageId: string,
  attachment: Attachment,
  kind: PreviewKind,
  compact: boolean,
): Preview {
  const key = `${messageId}\n${attachment.id}\n${kind}\n${compact}`;
  const [done, setDone] = useState<{ for: string; preview: Preview } | null>(null);
  useEffect(() => {
    if (kind === null) return;
    let live = true;
    const finish = (preview: Preview) => live && setDone({ for: key, preview });
    if (kind === "image") {
      // A failed image keeps its loading placeholder.
      void imageThumbnail(messageId, attachment).then(
        (url) => url && finish({ state: "image", url }),
      );
    } else if (kind === "pdf") {
      void pdfThumbnail(messageId, attachment, compact).then((url) =>
        finish(url ? { state: "image", url } : { state: "failed" }),
      );
    } else {
      void textSnippet(messageId, attachment, kind === "html").then((text) =>
        finish(text ? { state: "text", text } : { state: "failed" }),
      );
    }
    return () => {
      live = false;
    };
  }, [key, kind, messageId, attachment, compact]);
  return done?.for === key ? done.preview : { state: "loading" };
}

function CardPreview(props: {
  messageId: string;
  attachment: Attachment;
  kind: AttachmentKind;
  compact: boolean;
}) {
  const { messageId, attachment, kind, compact } = props;
  const t = useT();
  const mode = useSettings((s) => s.privacy.attachmentCardPreview);
  const shown = mode === "icon" ? null : previewKind(kind);
  const preview = usePreview(messageId, attachment, shown, compact);
  const blurred = mode === "blurred" ? " attachment-card__preview--blurred" : "";
  if (shown === null || preview.state === "failed" || preview.state === "loading") {
    const pdfTip =
      shown === "pdf"
        ? t(preview.state === "failed" ? "attachments.pdf.failed" : "attachments.pdf.loading")
        : undefined;
    return (
      <span
        className="attachment-card__preview attachment-card__preview--icon"
        data-state={shown === null ? "icon" : preview.state}
        title={pdfTip}
      >
        <KindIcon kind={kind} />
        {shown === "pdf" && preview.state === "failed" && !compact && (
          <span className="attachment-card__no-preview">{t("attachments.pdf.failedLabel")}</span>
        )}
      </span>
    );
  }
  if (preview.state === "image") {
    return (
      <span className={`attachment-card__preview${blurred}`} data-state="image">
        <img src={preview.url} alt="" draggable={false} />
      </span>
    );
  }
  return (
    <span
      className={`attachment-card__preview attachment-card__snippet${blurred}`}
      data-state="text"
    >
      {preview.text}
    </span>
  );
}

export function AttachmentCard({ messageId, attachment, compact, opening, onOpen }: CardProps) {
  const t = useT();
  const kind = call("files.kind", { mimeType: attachment.mimeType, filename: attachment.filename });
  return (
    <button
      type="button"
      className={`attachment-card${compact ? " attachment-card--compact" : ""}`}
      data-kind={kind}
      disabled={opening}
      aria-busy={opening}
      aria-label={`${attachment.filename} (${sizeText(attachment.sizeBytes)})`}
      onClick={onOpen}
    >
      <CardPreview messageId={messageId} attachment={attachment} kind={kind} compact={compact} />
      <span className="attachment-card__name" title={attachment.filename}>
        {attachment.filename}
      </span>
      <span className="attachment-card__meta">
        <span>{sizeText(attachment.sizeBytes)}</span>
        <span className="attachment-card__hint">
          {opening ? t("attachments.loading") : t("attachments.view")}
        </span>
      </span>
    </button>
  );
}
