// Opening an attachment's bytes in a window of its own. That window's document lives in the
// interface's origin, so only passive types are ever its document: pictures, PDF, plain text,
// sound and video. Other types a browser would render (HTML, SVG, XML, style sheets, scripts,
// JSON, any other text) are shown inside a frame sandboxed without same-origin access, where no
// script runs; everything else is saved instead of opened.

import { invoke, isDesktopHost, saveBlobAs } from "../../host";
import { t } from "../../i18n";
import { toasts } from "../../toast/ToastStore";

export type TabPlan = "direct" | "frame" | "download";

const REVOKE_AFTER_MS = 60_000;
const LOAD_WAIT_MS = 15_000;

const PASSIVE = /^(image\/[\w.+-]+|application\/pdf|text\/plain|audio\/[\w.+-]+|video\/[\w.+-]+)$/;
const RENDERED =
  /^(text\/[\w.+-]+|application\/([\w.-]+\+)?(xml|json)|application\/(xhtml\+xml|javascript|ecmascript|x-javascript))$/;

/** Where bytes of `type` may open: in the interface's origin, in a sandboxed frame, or nowhere. */
export function tabPlan(type: string): TabPlan {
  const essence = (type.split(";")[0] ?? "").trim().toLowerCase();
  // An SVG picture is a document that can carry scripts.
  if (PASSIVE.test(essence) && !/xml/.test(essence)) return "direct";
  if (RENDERED.test(essence) || /\+xml$/.test(essence)) return "frame";
  return "download";
}

function temporaryUrl(blob: Blob): string {
  const url = URL.createObjectURL(blob);
  setTimeout(() => URL.revokeObjectURL(url), REVOKE_AFTER_MS);
  return url;
}

function frameActive(win: Window, blob: Blob, title: string): void {
  const doc = win.document;
  doc.title = title;
  doc.body.style.margin = "0";
  const frame = doc.createElement("iframe");
  frame.setAttribute("sandbox", "");
  frame.title = title;
  frame.style.cssText = "border:0;width:100vw;height:100vh;display:block";
  frame.src = temporaryUrl(blob);
  doc.body.replaceChildren(frame);
}

const WINDOW_FAILED_MS = 4800;

/**
 * The desktop web view opens no windows of its own: the host shows the file in a window without
 * scripts. A type that renders as a document there is shown as its text.
 */
function openInHostWindow(blob: Blob, title: string, print: boolean): void {
  const type = tabPlan(blob.type) === "direct" ? blob.type : "text/plain";
  void blob
    .arrayBuffer()
    .then((bytes) =>
      invoke("open_file_window", {
        title,
        type,
        contents: Array.from(new Uint8Array(bytes)),
        print,
      }),
    )
    .catch((error: unknown) => {
      const message = error instanceof Error ? error.message : String(error);
      toasts.push({
        message: t("attachments.window.failed", { message }),
        durationMs: WINDOW_FAILED_MS,
      });
    });
}

function openInWindow(blob: Blob, title: string): Window | null {
  if (tabPlan(blob.type) === "frame") {
    const win = window.open("", "_blank");
    if (win) frameActive(win, blob, title);
    return win;
  }
  return window.open(temporaryUrl(blob), "_blank");
}

/**
 * Opens the bytes in a window of their own; false when the browser blocked it. A type that may
 * not open is offered as a download instead.
 */
export function openInTab(blob: Blob, title: string): boolean {
  if (tabPlan(blob.type) === "download") {
    void saveBlobAs(blob, title || "bijlage");
    return true;
  }
  if (isDesktopHost()) {
    openInHostWindow(blob, title, false);
    return true;
  }
  return openInWindow(blob, title) !== null;
}

/**
 * Opens the bytes and starts printing once they are shown (print errors are ignored); false when
 * the browser blocked the window.
 */
export function printInTab(file: Blob, title: string): boolean {
  // Only printable files come here; one of no known type is text, read by its name.
  const blob = tabPlan(file.type) === "download" ? new Blob([file], { type: "text/plain" }) : file;
  if (isDesktopHost()) {
    openInHostWindow(blob, title, true);
    return true;
  }
  const win = openInWindow(blob, title);
  if (!win) return false;
  const framed = tabPlan(blob.type) === "frame";
  const started = Date.now();
  const poll = () => {
    let ready: boolean;
    try {
      const shown = framed || win.location.href !== "about:blank";
      ready = shown && win.document.readyState === "complete";
    } catch {
      ready = true;
    }
    if (ready) {
      try {
        win.focus();
        win.print();
      } catch {
        // The window may refuse; the file is open there to print by hand.
      }
    } else if (Date.now() - started < LOAD_WAIT_MS) {
      setTimeout(poll, 150);
    }
  };
  setTimeout(poll, 150);
  return true;
}
