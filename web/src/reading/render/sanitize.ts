// Received HTML made safe to show: tracker stripping (optional), DOMPurify's allow-list, links
// normalised for opening outside, inline (cid:) images swapped for local copies. Every parse is in
// an inert document (no browsing context: nothing loads, nothing runs).

import DOMPurify from "dompurify";

import { call } from "../../engine";

export interface RenderOptions {
  blockTrackers: boolean;
  /** In the desktop window links lose `target`; in a browser they open in a new tab. */
  desktop: boolean;
  /** Normalised content id → local object URL of the image. */
  inlineImages?: ReadonlyMap<string, string>;
  /** While inline images are still being resolved their references stay. */
  keepUnresolvedInline?: boolean;
  /** Shown when the mail has no real image of its own: an attached picture. */
  orphanImage?: { url: string; alt: string } | null;
}

export interface RenderedMail {
  /** The sanitised body as a fragment of the inert document. */
  body: HTMLElement;
  /** The base address the links were resolved against. */
  base: string | null;
}

// Elements that would embed another document or plug-in, and head-only elements.
const FORBIDDEN = [
  "iframe",
  "frame",
  "frameset",
  "object",
  "embed",
  "applet",
  "base",
  "meta",
  "link",
  "script",
];
const WEB = /^https?:\/\//i;
const INLINE_REF = /^\s*(cid|mid):/i;

function inertBody(html: string): HTMLElement {
  const doc = new DOMParser().parseFromString("<!doctype html><body></body>", "text/html");
  const root = doc.createElement("div");
  root.innerHTML = html;
  return root;
}

function leadingNumber(value: string | null): number | null {
  const match = /^\s*(\d+)/.exec(value ?? "");
  return match ? Number(match[1]) : null;
}

const TINY_STYLE = /(?:^|[;\s])(?:width|height)\s*:\s*[01](?:px)?(?![\d.])/;
const HIDDEN_STYLE = /display\s*:\s*none|visibility\s*:\s*hidden/;
// Every address CSS may fetch: url(...) (quotes optional) and the quoted strings of @import and
// image-set().
const CSS_URL = /url\(\s*(['"]?)(.*?)\1\s*\)|(['"])((?:https?:)?\/\/[^'"]*)\3/gi;
const CSS_IMPORT = /@import\s+(?:url\(\s*(['"]?)(.*?)\1\s*\)|(['"])(.*?)\3)[^;]*;?/gi;
const XLINK = "http://www.w3.org/1999/xlink";

type Tracking = (url: string) => boolean;

/** Asks the engine once about every address, and answers from that. */
function trackingOf(urls: string[]): Tracking {
  const unique = [...new Set(urls.filter((url) => url.trim() !== ""))];
  const verdicts = unique.length ? call("reading.trackingUrls", { urls: unique }) : [];
  const tracking = new Set(unique.filter((_, i) => verdicts[i]));
  return (url) => tracking.has(url);
}

const srcsetCandidates = (value: string) =>
  value
    .split(/,\s+/)
    .map((candidate) => candidate.trim())
    .filter(Boolean);
const candidateUrl = (candidate: string) => candidate.split(/\s+/)[0] ?? "";
const srcsetUrls = (value: string) => srcsetCandidates(value).map(candidateUrl);

function cssUrls(css: string): string[] {
  return [...css.matchAll(CSS_URL)].map((m) => m[2] ?? m[4] ?? "");
}

/** The CSS without its tracking imports and addresses; the rest of each declaration stays. */
function dropTrackingCss(css: string, tracking: Tracking): string {
  return css
    .replace(CSS_IMPORT, (rule, _q, url: string | undefined, _q2, quoted: string | undefined) =>
      tracking(url ?? quoted ?? "") ? "" : rule,
    )
    .replace(CSS_URL, (text, _q, url: string | undefined, _q2, quoted: string | undefined) => {
      if (url !== undefined) return tracking(url) ? "" : text;
      return tracking(quoted ?? "") ? '""' : text;
    });
}

const MEDIA = "video[src], audio[src], source[src], track[src], input[src]";
const SVG_REFS = "image, feImage, use";

function svgRef(el: Element): string {
  return el.getAttribute("href") ?? el.getAttributeNS(XLINK, "href") ?? "";
}

/**
 * Removes hidden and tracking images and every other way the mail would fetch a tracking
 * address: srcset, poster, media sources, SVG images, background attributes and CSS, in place.
 */
function stripTrackingElements(root: HTMLElement): void {
  const images = [...root.querySelectorAll("img")];
  const media = [...root.querySelectorAll(MEDIA)];
  const svg = [...root.querySelectorAll(SVG_REFS)];
  const sets = [...root.querySelectorAll("[srcset]")];
  const posters = [...root.querySelectorAll("[poster]")];
  const backgrounds = [...root.querySelectorAll("[background]")];
  const styled = [...root.querySelectorAll("[style]")];
  const sheets = [...root.querySelectorAll("style")];
  const tracking = trackingOf([
    ...images.map((img) => img.getAttribute("src") ?? ""),
    ...media.map((el) => el.getAttribute("src") ?? ""),
    ...svg.map(svgRef),
    ...sets.flatMap((el) => srcsetUrls(el.getAttribute("srcset") ?? "")),
    ...posters.map((el) => el.getAttribute("poster") ?? ""),
    ...backgrounds.map((el) => el.getAttribute("background") ?? ""),
    ...styled.flatMap((el) => cssUrls(el.getAttribute("style") ?? "")),
    ...sheets.flatMap((el) => cssUrls(el.textContent ?? "")),
  ]);
  for (const img of images) {
    const style = (img.getAttribute("style") ?? "").toLowerCase();
    const width = leadingNumber(img.getAttribute("width"));
    const height = leadingNumber(img.getAttribute("height"));
    const tiny = width === 0 || width === 1 || height === 0 || height === 1;
    if (
      tiny ||
      TINY_STYLE.test(style) ||
      HIDDEN_STYLE.test(style) ||
      tracking(img.getAttribute("src") ?? "")
    )
      img.remove();
  }
  for (const el of media) if (tracking(el.getAttribute("src") ?? "")) el.remove();
  for (const el of svg) if (tracking(svgRef(el))) el.remove();
  for (const el of sets) {
    const all = srcsetCandidates(el.getAttribute("srcset") ?? "");
    const kept = all.filter((candidate) => !tracking(candidateUrl(candidate)));
    if (kept.length === 0) el.removeAttribute("srcset");
    else if (kept.length < all.length) el.setAttribute("srcset", kept.join(", "));
  }
  for (const el of posters)
    if (tracking(el.getAttribute("poster") ?? "")) el.removeAttribute("poster");
  for (const el of backgrounds) {
    if (tracking(el.getAttribute("background") ?? "")) el.removeAttribute("background");
  }
  for (const el of styled) {
    const style = el.getAttribute("style") ?? "";
    const kept = dropTrackingCss(style, tracking);
    if (kept !== style) el.setAttribute("style", kept);
  }
  for (const el of sheets) {
    const css = el.textContent ?? "";
    const kept = dropTrackingCss(css, tracking);
    if (kept !== css) el.textContent = kept;
  }
}

/**
 * The mail parsed once in the inert document, its pixel tags, hidden and tracking images and
 * tracking backgrounds gone; a failure while stripping leaves the pixel-free text as it was.
 */
function parseStripped(html: string): { root: HTMLElement; text: string } {
  const text = call("reading.stripPixelTags", { html });
  const root = inertBody(text);
  try {
    stripTrackingElements(root);
    return { root, text };
  } catch {
    return { root: inertBody(text), text };
  }
}

/** Removes pixel images, hidden images, images on tracking addresses and tracking backgrounds. */
export function stripTrackers(html: string): string {
  return parseStripped(html).root.innerHTML;
}

const BASE_TAG = /<base(?![a-z0-9])/i;

function findBase(root: HTMLElement, html: string): string | null {
  const element = root.querySelector("base[href]");
  const documentHref = element?.getAttribute("href") ?? undefined;
  if (documentHref !== undefined) return call("reading.baseUrl", { html: "", documentHref });
  // Only a mail that writes a base tag needs its whole text read by the engine.
  return BASE_TAG.test(html) ? call("reading.baseUrl", { html }) : null;
}

function fixLinks(body: HTMLElement, base: string | null, desktop: boolean): void {
  const links = [
    ...body.querySelectorAll<HTMLAnchorElement | HTMLAreaElement>("a[href], area[href]"),
  ];
  const hrefs = links.map((a) => a.getAttribute("href") ?? "");
  const normalised = call("reading.links", base === null ? { hrefs } : { hrefs, base });
  links.forEach((link, i) => {
    const value = normalised[i] ?? null;
    if (value !== null) link.setAttribute("href", value);
    const effective = value ?? hrefs[i] ?? "";
    if (!WEB.test(effective)) return;
    if (desktop) link.removeAttribute("target");
    else link.setAttribute("target", "_blank");
    const rel = new Set((link.getAttribute("rel") ?? "").split(/\s+/).filter(Boolean));
    rel.add("noopener");
    rel.add("noreferrer");
    link.setAttribute("rel", [...rel].join(" "));
  });
}

/** The normalised form of a content id, as the engine matches them. */
export function contentIdOf(reference: string): string {
  return reference
    .trim()
    .replace(/^cid:/i, "")
    .replace(/^<(.*)>$/, "$1")
    .toLowerCase();
}

const CID_BACKGROUND = /background(?:-image)?\s*:[^;]*url\(\s*['"]?\s*(?:cid|mid):[^)]*\)[^;]*;?/gi;

function resolveInline(
  body: HTMLElement,
  images: ReadonlyMap<string, string>,
  keep: boolean,
): void {
  const shownByImg = new Set(
    [...body.querySelectorAll("img")]
      .map((img) => img.getAttribute("src") ?? "")
      .filter((src) => /^\s*cid:/i.test(src))
      .map(contentIdOf),
  );
  for (const img of body.querySelectorAll("img")) {
    const src = img.getAttribute("src") ?? "";
    const local = /^\s*cid:/i.test(src) ? images.get(contentIdOf(src)) : undefined;
    if (local) img.setAttribute("src", local);
    else if (!keep && (src.trim() === "" || INLINE_REF.test(src))) img.remove();
  }
  for (const el of body.querySelectorAll("[background]")) {
    const value = el.getAttribute("background") ?? "";
    if (!INLINE_REF.test(value)) continue;
    const local = images.get(contentIdOf(value));
    if (local) el.setAttribute("background", local);
    else if (!keep) el.removeAttribute("background");
  }
  // Browsers draw no VML: a picture only VML shows becomes an img (unless an img shows it too).
  for (const el of body.querySelectorAll("imagedata, v\\:imagedata")) {
    const src = el.getAttribute("src") ?? "";
    if (!INLINE_REF.test(src)) continue;
    const id = contentIdOf(src);
    const local = images.get(id);
    if (local && !shownByImg.has(id)) {
      const img = body.ownerDocument.createElement("img");
      img.setAttribute("src", local);
      img.setAttribute("alt", el.getAttribute("o:title") ?? el.getAttribute("alt") ?? "");
      el.replaceWith(img);
      shownByImg.add(id);
    } else if (local) {
      el.setAttribute("src", local);
    } else if (!keep) {
      el.remove();
    }
  }
  if (keep) return;
  for (const el of body.querySelectorAll<HTMLElement>("[style]")) {
    const style = el.getAttribute("style") ?? "";
    if (!/(cid|mid):/i.test(style)) continue;
    const tidy = style.replace(CID_BACKGROUND, "").replace(/\s+;/g, ";").trim();
    if (tidy === "") el.removeAttribute("style");
    else el.setAttribute("style", tidy);
  }
}

function hasRealImage(body: HTMLElement): boolean {
  return [...body.querySelectorAll("img")].some((img) => {
    const src = img.getAttribute("src") ?? "";
    return src.trim() !== "" && !INLINE_REF.test(src);
  });
}

function insertOrphan(body: HTMLElement, image: { url: string; alt: string }): void {
  const img = body.ownerDocument.createElement("img");
  img.setAttribute("src", image.url);
  img.setAttribute("alt", image.alt);
  img.setAttribute("style", "max-width:100%;height:auto;display:block;margin:12px 0");
  const anchor = body.querySelector("div, p");
  if (anchor) anchor.after(img);
  else body.append(img);
}

let purifier: ReturnType<typeof DOMPurify> | null = null;

function sanitizer(): ReturnType<typeof DOMPurify> {
  // Its own instance: hooks and settings never touch other users of DOMPurify.
  purifier ??= DOMPurify(window);
  return purifier;
}

/** The mail's body, sanitised; throws when the HTML cannot be parsed at all. */
export function renderMailHtml(html: string, options: RenderOptions): RenderedMail {
  const started = performance.now();
  // One parse serves the tracker pass, the base address and the sanitiser.
  const { root, text } = options.blockTrackers
    ? parseStripped(html)
    : { root: inertBody(html), text: html };
  const base = findBase(root, text);
  sanitizer().sanitize(root, {
    IN_PLACE: true,
    FORBID_TAGS: FORBIDDEN,
    ADD_TAGS: ["imagedata", "v:imagedata"],
    ADD_ATTR: ["target", "background"],
    ALLOW_DATA_ATTR: false,
  });
  fixLinks(root, base, options.desktop);
  resolveInline(root, options.inlineImages ?? new Map(), options.keepUnresolvedInline ?? false);
  if (options.orphanImage && !hasRealImage(root)) insertOrphan(root, options.orphanImage);
  // Read by the benchmark of showing a large mail.
  performance.measure("tarvel:mail-render", { start: started });
  return { body: root, base };
}

/** Where a click on `href` should go: an http(s), mailto or tel address, or nowhere. */
export function clickTarget(href: string, base: string | null): string | null {
  const [normalised] = call(
    "reading.links",
    base === null ? { hrefs: [href] } : { hrefs: [href], base },
  );
  const candidate = normalised ?? href.trim();
  if (WEB.test(candidate)) return candidate;
  if (
    /^(mailto|tel):/i.test(candidate) &&
    !call("reading.dangerousSchemes", { hrefs: [candidate] })[0]
  )
    return candidate;
  return null;
}
