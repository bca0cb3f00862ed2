// Signature HTML is outside input (pasted, imported from a file, typed in the source view): it is
// cut to an allow-list before it is shown, stored or sent. DOMPurify parses it in an inert
// document, so nothing in it loads or runs while it is cleaned.

import DOMPurify from "dompurify";

const TAGS = [
  "a",
  "b",
  "blockquote",
  "br",
  "center",
  "div",
  "em",
  "font",
  "h1",
  "h2",
  "h3",
  "h4",
  "hr",
  "i",
  "img",
  "li",
  "ol",
  "p",
  "s",
  "small",
  "span",
  "strike",
  "strong",
  "sub",
  "sup",
  "table",
  "tbody",
  "td",
  "tfoot",
  "th",
  "thead",
  "tr",
  "u",
  "ul",
];

const ATTRIBUTES = [
  "align",
  "alt",
  "bgcolor",
  "border",
  "cellpadding",
  "cellspacing",
  "color",
  "colspan",
  "face",
  "height",
  "href",
  "role",
  "rowspan",
  "size",
  "src",
  "style",
  "title",
  "valign",
  "width",
];

// Links may open the web, mail or phone; images may be web addresses, inline parts or embedded
// pictures (never an embedded document).
const URLS = /^(?:https?:|mailto:|tel:|cid:|data:image\/(?:png|jpe?g|gif|webp|svg\+xml);base64,)/i;

export function sanitizeSignatureHtml(html: string): string {
  // Without a document nothing can be checked, so nothing passes.
  if (!DOMPurify.isSupported) return "";
  return DOMPurify.sanitize(html, {
    ALLOWED_TAGS: TAGS,
    ALLOWED_ATTR: ATTRIBUTES,
    ALLOWED_URI_REGEXP: URLS,
    ALLOW_DATA_ATTR: false,
    ALLOW_ARIA_ATTR: false,
    KEEP_CONTENT: true,
  }).trim();
}
