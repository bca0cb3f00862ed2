import { describe, expect, it } from "vitest";

import { looksLikePdf } from "./pdf";
import { snippetText } from "./previews";

describe("card snippets", () => {
  it.each([
    ["plain text collapses whitespace", "  a\n\n b\tc  ", false, "a b c"],
    [
      "HTML loses styles, scripts and tags; breaks and paragraphs become spaces",
      "<style>p{x}</style><script>alert(1)</script><p>Een</p><p>twee<br>drie</p>",
      true,
      "Een twee drie",
    ],
    ["entities decode once, &amp; last", "a&nbsp;&lt;b&gt; &amp;lt;", true, "a <b> &lt;"],
    ["plain text keeps markup as written", "<b>x</b> &amp;", false, "<b>x</b> &amp;"],
    ["long text is cut to 380 with an ellipsis", "x".repeat(400), false, `${"x".repeat(377)}…`],
    ["380 characters stay whole", "y".repeat(380), false, "y".repeat(380)],
  ])("%s", (_, content, html, expected) => {
    expect(snippetText(content, html)).toBe(expected);
  });
});

describe("PDF signature", () => {
  const bytes = (prefix: number, tail = "%PDF-1.7") =>
    new Uint8Array([...new Array<number>(prefix).fill(0x20), ...new TextEncoder().encode(tail)]);
  it.each([
    ["at the start", bytes(0), true],
    ["after junk within 8192 bytes", bytes(8000), true],
    ["starting past 8192 bytes", bytes(8200), false],
    ["in a file under 5 bytes", new TextEncoder().encode("%PDF"), false],
    ["absent", new TextEncoder().encode("PK\u0003\u0004 not a pdf"), false],
  ])("%s", (_, input, expected) => {
    expect(looksLikePdf(input)).toBe(expected);
  });
});
