// The line icon of an attachment's kind (cards and placeholders); it takes the text colour.

import type { EngineResult } from "../../engine";

export type AttachmentKind = EngineResult<"files.kind">;

const PATHS: Record<string, string[]> = {
  document: [
    "M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z",
    "M14 3v5h5",
    "M9 13h6M9 17h6",
  ],
  microphone: [
    "M12 3a3 3 0 0 0-3 3v6a3 3 0 0 0 6 0V6a3 3 0 0 0-3-3z",
    "M5 11a7 7 0 0 0 14 0M12 18v3",
  ],
  film: ["M4 5h16v14H4z", "M8 5v14M16 5v14M4 9h4M4 15h4M16 9h4M16 15h4"],
  calendar: ["M4 6h16v14H4z", "M4 10h16M8 3v4M16 3v4"],
  balloon: ["M21 12a8 8 0 0 1-11.6 7.1L4 20l1.2-4.4A8 8 0 1 1 21 12z"],
  folder: ["M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"],
  globe: [
    "M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18z",
    "M3 12h18M12 3c3 3.5 3 14.5 0 18M12 3c-3 3.5-3 14.5 0 18",
  ],
  text: ["M5 5h14M5 10h14M5 15h10M5 20h7"],
  paperclip: ["M21 11.5l-8.5 8.5a5 5 0 0 1-7-7l9-9a3.5 3.5 0 0 1 5 5l-9 9a2 2 0 0 1-3-3l8-8"],
};

const ICON_OF: Partial<Record<AttachmentKind, keyof typeof PATHS>> = {
  pdf: "document",
  word: "document",
  oldWord: "document",
  spreadsheet: "document",
  presentation: "document",
  audio: "microphone",
  video: "film",
  calendar: "calendar",
  email: "balloon",
  zip: "folder",
  archive: "folder",
  html: "globe",
  text: "text",
};

export function KindIcon({ kind, size = 28 }: { kind: AttachmentKind; size?: number }) {
  const paths = PATHS[ICON_OF[kind] ?? "paperclip"] ?? [];
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.6}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden
    >
      {paths.map((d) => (
        <path key={d} d={d} />
      ))}
    </svg>
  );
}
