// A PDF in the viewer: its pages drawn one under the other with pdf.js (the first 50; the rest
// is in the tab). A file pdf.js cannot read reports so, and the viewer shows its fallback.

import { useEffect, useRef, useState } from "react";

import { useT } from "../../../i18n";
import { drawPage, openPdf } from "../pdf";

const MAX_PAGES = 50;
const PAGE_WIDTH = 760;

export function PdfView({ blob, onFailed }: { blob: Blob; onFailed: (reason: string) => void }) {
  const t = useT();
  const box = useRef<HTMLDivElement>(null);
  const [pages, setPages] = useState<{ shown: number; total: number } | null>(null);
  const failed = useRef(onFailed);
  useEffect(() => {
    failed.current = onFailed;
  });

  useEffect(() => {
    let live = true;
    let destroy: (() => void) | null = null;
    const run = async () => {
      const doc = await openPdf(new Uint8Array(await blob.arrayBuffer()));
      destroy = () => void doc.destroy();
      if (!live) return destroy();
      const shown = Math.min(doc.numPages, MAX_PAGES);
      setPages({ shown, total: doc.numPages });
      const target = box.current;
      if (!target) return;
      const width = Math.min(PAGE_WIDTH, Math.max(200, target.clientWidth - 24));
      for (let n = 1; n <= shown && live; n += 1) {
        const canvas = document.createElement("canvas");
        canvas.className = "viewer-pdf__page";
        canvas.setAttribute("aria-label", `${n} / ${doc.numPages}`);
        target.append(canvas);
        await drawPage(doc, n, canvas, width);
      }
    };
    run().catch((error: unknown) => {
      if (live) failed.current(error instanceof Error ? error.message : String(error));
    });
    const target = box.current;
    return () => {
      live = false;
      destroy?.();
      target?.replaceChildren();
    };
  }, [blob]);

  return (
    <div className="viewer-pdf">
      {pages && pages.total > pages.shown && (
        <p className="viewer-note">
          {t("attachments.pdf.cut", { count: pages.shown, total: pages.total })}
        </p>
      )}
      <div ref={box} className="viewer-pdf__pages" data-pages={pages?.total ?? 0} />
    </div>
  );
}
