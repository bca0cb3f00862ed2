// The files a composer holds: inline images under "In de tekst", then the ordinary attachments.
// A chip opens the preview; its remove control drops the file (an image also from the text).

import { call } from "../engine";
import { useT } from "../i18n";
import type { ComposeAttachment } from "./types";

interface Props {
  attachments: readonly ComposeAttachment[];
  onOpen: (attachment: ComposeAttachment) => void;
  onRemove: (attachment: ComposeAttachment) => void;
}

export const sizeText = (bytes: number) => call("files.sizeText", { bytes: Math.round(bytes) });

export function AttachmentChips({ attachments, onOpen, onRemove }: Props) {
  const t = useT();
  const inline = attachments.filter((a) => a.isInline);
  const files = attachments.filter((a) => !a.isInline);
  if (attachments.length === 0) return null;
  const chip = (a: ComposeAttachment) => {
    const size = sizeText(a.sizeBytes);
    const title = a.isInline
      ? t("compose.chip.inline", { name: a.filename, total: size })
      : t("compose.chip.open", { name: a.filename, total: size });
    return (
      <li key={a.id} className="composer__chip" data-inline={a.isInline || undefined}>
        <button
          type="button"
          className="composer__chip-open"
          title={title}
          onClick={() => onOpen(a)}
        >
          {a.isInline && a.dataUrl && a.mimeType.startsWith("image/") ? (
            <img src={a.dataUrl} alt="" className="composer__thumb" />
          ) : (
            <span aria-hidden="true">📎</span>
          )}
          <span className="composer__chip-name">{a.filename}</span>
          <span className="composer__chip-size">{size}</span>
        </button>
        <button
          type="button"
          className="composer__chip-remove"
          aria-label={a.isInline ? t("compose.chip.removeInline") : t("compose.chip.remove")}
          title={a.isInline ? t("compose.chip.removeInline") : t("compose.chip.remove")}
          onClick={() => onRemove(a)}
        >
          ×
        </button>
      </li>
    );
  };
  return (
    <div className="composer__attachments">
      {inline.length > 0 && (
        <div>
          <span className="composer__attachments-label">{t("compose.inText")}</span>
          <ul className="composer__chips" aria-label={t("compose.inText")}>
            {inline.map(chip)}
          </ul>
        </div>
      )}
      {files.length > 0 && (
        <ul className="composer__chips" aria-label={t("compose.attachments")}>
          {files.map(chip)}
        </ul>
      )}
    </div>
  );
}
