// Opening an attachment's bytes in a window of its own. That window's document lives in the
// interface's origin, so an active type (HTML, SVG, XML) is never its document: it is shown
// inside a frame sandboxed without same-origin access, where no script runs.

const ACTIVE = /^(text\/html|application\/xhtml\+xml|text\/xml|application\/xml)\b|\+xml\b/i;
const REVOKE_AFTER_MS = 60_000;
const LOAD_WAIT_MS = 15_000;

export function isActiveType(type: string): boolean {
  return ACTIVE.test(type.trim());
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

/** Opens the bytes in a new window; null when the browser blocked it. */
export function openInTab(blob: Blob, title: string): Window | null {
  if (isActiveType(blob.type)) {
    const win = window.open("", "_blank");
    if (win) frameActive(win, blob, title);
    return win;
  }
  return window.open(temporaryUrl(blob), "_blank");
}

/** Opens the bytes and starts printing once they are shown (print errors are ignored). */
export function printInTab(blob: Blob, title: string): boolean {
  const win = openInTab(blob, title);
  if (!win) return false;
  const started = Date.now();
  const poll = () => {
    let ready: boolean;
    try {
      const shown = isActiveType(blob.type) || win.location.href !== "about:blank";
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
