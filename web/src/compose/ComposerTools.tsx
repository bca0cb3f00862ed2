// The tool row of both composers: attach, meeting, send later, and the plain-text formatting tools.

import { useRef } from "react";

import { useT } from "../i18n";
import { SendLaterPicker } from "./SendLaterPicker";
import type { Composer } from "./useComposer";

interface Props {
  composer: Composer;
  variant: "inline" | "modal";
  onMeeting: () => void;
  /** The send-later moment (ms) or null. */
  sendAt: number | null;
  onSendAt: (at: number | null) => void;
}

function Tool({
  label,
  text,
  onClick,
  className = "",
}: {
  label: string;
  text: string;
  onClick: () => void;
  className?: string;
}) {
  return (
    <button
      type="button"
      className={`composer__tool ${className}`}
      title={label}
      aria-label={label}
      // Keeps the body's selection for the formatting tools.
      onMouseDown={(e) => e.preventDefault()}
      onClick={onClick}
    >
      {text}
    </button>
  );
}

export function ComposerTools({ composer, variant, onMeeting, sendAt, onSendAt }: Props) {
  const t = useT();
  const picker = useRef<HTMLInputElement>(null);
  return (
    <div className="composer__tools" role="toolbar" aria-label={t("compose.tools")}>
      <Tool label={t("compose.attach")} text="📎" onClick={() => picker.current?.click()} />
      <input
        ref={picker}
        type="file"
        multiple
        hidden
        data-testid="compose-file-input"
        onChange={(e) => {
          composer.addFiles([...(e.target.files ?? [])]);
          e.target.value = "";
        }}
      />
      <Tool
        label={variant === "inline" ? t("compose.meetingInline") : t("compose.meetingModal")}
        text="🎥"
        onClick={onMeeting}
      />
      <SendLaterPicker value={sendAt} onChange={onSendAt} />
      <span className="composer__sep" aria-hidden="true" />
      <Tool
        label={t("compose.bold")}
        text="B"
        onClick={() => composer.body.format("bold")}
        className="composer__tool--bold"
      />
      <Tool
        label={t("compose.italic")}
        text="I"
        onClick={() => composer.body.format("italic")}
        className="composer__tool--italic"
      />
      <Tool label={t("compose.list")} text="•" onClick={() => composer.body.format("list")} />
      <Tool
        label={variant === "inline" ? t("compose.linkInline") : t("compose.linkModal")}
        text="🔗"
        onClick={() => composer.body.format("link")}
      />
    </div>
  );
}
