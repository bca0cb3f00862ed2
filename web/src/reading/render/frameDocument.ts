// The message frame's document. The frame inherits the interface's content policy (no inline
// styles, no scripts), so the mail's markup is never written as source: the sanitised nodes are
// imported into an empty document, and the mail's styles are applied through the CSSOM, which
// that policy allows.

/** The empty document the frame starts with; its own policy narrows what the mail may load. */
export const FRAME_SKELETON =
  '<!doctype html><html><head><meta charset="utf-8">' +
  '<meta name="viewport" content="width=device-width, initial-scale=1">' +
  '<meta http-equiv="Content-Security-Policy" content="default-src \'none\'; ' +
  "img-src https: http: data: blob:; media-src https: blob:; font-src https: data:; style-src 'self'\">" +
  '</head><body><div class="tarvel-mail"></div></body></html>';

export const CONTENT_CLASS = "tarvel-mail";

function baseSheet(dark: boolean): string {
  const paper = dark ? "background:#f6f6f4;" : "background:transparent;";
  return `
:root{color-scheme:light;margin:0;height:auto;min-height:0;overflow:hidden;${paper}}
body{margin:0;padding:12px 14px;box-sizing:border-box;height:auto;overflow-x:hidden;overflow-y:visible;
color:#111827;font:16px/1.65 system-ui,-apple-system,"Segoe UI",Roboto,"Helvetica Neue",Arial,sans-serif;
overflow-wrap:anywhere;${paper}}
img{max-width:100%;height:auto;vertical-align:middle}
table{max-width:100%;border-collapse:collapse}
td,th{vertical-align:top}`;
}

// In the frame the viewport is the frame itself, so a height in vh would follow the frame's own
// height and grow it without end. The mail meant the reader's window: those units are pinned to it.
const VIEWPORT_HEIGHT = /(-?(?:\d+\.?\d*|\.\d+))(?:s|l|d)?vh\b/gi;

export function pinViewportHeights(css: string, windowHeight: number): string {
  if (!/vh/i.test(css)) return css;
  return css.replace(VIEWPORT_HEIGHT, (_, amount: string) => {
    const px = (Number(amount) * windowHeight) / 100;
    return `${Math.round(px * 100) / 100}px`;
  });
}

function sheetIn(win: Window, css: string): CSSStyleSheet | null {
  const Sheet = (win as Window & { CSSStyleSheet: typeof CSSStyleSheet }).CSSStyleSheet;
  try {
    const sheet = new Sheet();
    sheet.replaceSync(css);
    return sheet;
  } catch {
    return null;
  }
}

/** Puts the sanitised body into the frame's document; the mail's own styles go through the CSSOM. */
export function mountMail(doc: Document, body: HTMLElement, dark: boolean): HTMLElement | null {
  const win = doc.defaultView;
  const target = doc.querySelector<HTMLElement>(`.${CONTENT_CLASS}`);
  if (!win || !target) return null;
  const sheets: CSSStyleSheet[] = [];
  const base = sheetIn(win, baseSheet(dark));
  if (base) sheets.push(base);
  const windowHeight = window.innerHeight;
  for (const style of [...body.querySelectorAll("style")]) {
    const sheet = sheetIn(win, pinViewportHeights(style.textContent ?? "", windowHeight));
    if (sheet) sheets.push(sheet);
    style.remove();
  }
  const inline: string[] = [];
  for (const el of body.querySelectorAll<HTMLElement>("[style]")) {
    el.setAttribute("data-tarvel-style", String(inline.length));
    inline.push(pinViewportHeights(el.getAttribute("style") ?? "", windowHeight));
    el.removeAttribute("style");
  }
  const fragment = doc.createDocumentFragment();
  for (const node of [...body.childNodes]) fragment.append(doc.importNode(node, true));
  target.replaceChildren(fragment);
  for (const el of target.querySelectorAll<HTMLElement>("[data-tarvel-style]")) {
    el.style.cssText = inline[Number(el.getAttribute("data-tarvel-style"))] ?? "";
    el.removeAttribute("data-tarvel-style");
  }
  doc.adoptedStyleSheets = sheets;
  return target;
}
