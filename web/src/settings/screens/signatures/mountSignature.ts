// Puts signature HTML into a frame's document. The frame inherits the interface's content policy,
// which refuses style attributes in markup, so the (already sanitised) HTML is parsed in an inert
// document and its styles are applied through the CSSOM, which that policy allows.

export const FRAME_SKELETON =
  '<!doctype html><html><head><meta charset="utf-8">' +
  '<meta http-equiv="Content-Security-Policy" content="default-src \'none\'; ' +
  "img-src data: https: http:; style-src 'self'\">" +
  "</head><body></body></html>";

const BASE_SHEET = `
:root{color-scheme:light}
body{margin:0;padding:12px;font:13px/1.5 system-ui,sans-serif;color:#222;background:#fff;
overflow-wrap:anywhere}
body:focus{outline:none}
img{max-width:100%}`;

export function mountSignature(doc: Document, html: string): void {
  const win = doc.defaultView as (Window & { CSSStyleSheet: typeof CSSStyleSheet }) | null;
  if (!win) return;
  if (doc.adoptedStyleSheets.length === 0) {
    const sheet = new win.CSSStyleSheet();
    sheet.replaceSync(BASE_SHEET);
    doc.adoptedStyleSheets = [sheet];
  }
  const inert = new DOMParser().parseFromString("<!doctype html><body></body>", "text/html");
  const root = inert.createElement("div");
  root.innerHTML = html;
  const styles: string[] = [];
  for (const el of Array.from(root.querySelectorAll<HTMLElement>("[style]"))) {
    el.setAttribute("data-signature-style", String(styles.length));
    styles.push(el.getAttribute("style") ?? "");
    el.removeAttribute("style");
  }
  const fragment = doc.createDocumentFragment();
  for (const node of Array.from(root.childNodes)) fragment.append(doc.importNode(node, true));
  doc.body.replaceChildren(fragment);
  for (const el of Array.from(doc.body.querySelectorAll<HTMLElement>("[data-signature-style]"))) {
    el.style.cssText = styles[Number(el.getAttribute("data-signature-style"))] ?? "";
    el.removeAttribute("data-signature-style");
  }
}
