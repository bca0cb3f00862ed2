// @vitest-environment jsdom
// Received HTML through the tracker pass and the sanitiser, in an inert document.

import { beforeAll, describe, expect, it } from "vitest";

import { initEngineForTests } from "../../engine/testing";
import { clickTarget, renderMailHtml, stripTrackers } from "./sanitize";

beforeAll(initEngineForTests);

const render = (html: string, options: Partial<Parameters<typeof renderMailHtml>[1]> = {}) =>
  renderMailHtml(html, { blockTrackers: true, desktop: false, ...options });

describe("tracker stripping", () => {
  it("removes pixels, hidden images and tracking images; keeps real ones", () => {
    const html =
      '<p>Hoi</p><img src="https://cdn.example/a.png" width="1" height="1">' +
      '<img src="https://cdn.example/b.png" style="display: none">' +
      '<img src="https://click.mailer.example/c.png">' +
      '<img src="https://cdn.example/header.png" width="600">' +
      "<div style=\"color:red; background: url('https://open.tracker.example/o.gif') no-repeat\">x</div>";
    const out = stripTrackers(html);
    expect(out).toContain("header.png");
    expect(out).not.toMatch(/a\.png|b\.png|c\.png|o\.gif/);
    expect(out).toContain("color:red");
    // With blocking off the pixel stays.
    expect(render(html, { blockTrackers: false }).body.innerHTML).toContain("a.png");
  });
});

describe("tracker stripping reaches every way a mail fetches an address", () => {
  const T = "https://click.mailer.example/o.gif";
  it.each([
    [
      "srcset",
      `<img src="https://cdn.example/a.png" srcset="https://cdn.example/a2.png 2x, ${T} 3x">`,
    ],
    [
      "picture source",
      `<picture><source srcset="${T}"><img src="https://cdn.example/a.png"></picture>`,
    ],
    ["poster", `<video poster="${T}"></video>`],
    ["media source", `<video><source src="${T}"></video><audio src="${T}"></audio>`],
    ["svg image", `<svg><image href="${T}"></image><image xlink:href="${T}"></image></svg>`],
    [
      "background attribute",
      `<table background="${T}"><tr><td background="${T}">x</td></tr></table>`,
    ],
    [
      "every style url",
      `<p style="color:red;background:url(https://cdn.example/a.png), url('${T}')">x</p>`,
    ],
    [
      "style element",
      `<style>p{background:url("${T}")} .b{background-image:image-set("${T}" 1x)}</style>`,
    ],
    ["style import", `<style>@import url(${T}); @import "${T}"; p{color:red}</style>`],
  ])("%s", (_, html) => {
    const out = render(html).body.innerHTML;
    expect(out).not.toContain("click.mailer.example");
    // What is not a tracker stays.
    for (const kept of html.match(/https:\/\/cdn\.example\/\w+\.png/g) ?? []) {
      expect(out).toContain(kept);
    }
    if (html.includes("color:red")) expect(out).toContain("color:red");
    // Blocking off: everything stays.
    expect(render(html, { blockTrackers: false }).body.innerHTML).toContain("click.mailer.example");
  });
});

describe("sanitising", () => {
  it("keeps styles and layout but drops embedded documents, scripts and handlers", () => {
    const { body } = render(
      '<style>p{color:teal}</style><p onclick="steal()" style="margin:0">Tekst</p>' +
        '<iframe src="https://evil.example"></iframe><object data="x.swf"></object>' +
        '<embed src="y"><script>alert(1)</script><form action="https://x"><input name="q"></form>',
    );
    const html = body.innerHTML;
    expect(html).toContain("<style>p{color:teal}</style>");
    expect(html).toContain('style="margin:0"');
    expect(html).not.toMatch(/onclick|<iframe|<object|<embed|<script/);
  });

  it("normalises links for opening outside", () => {
    const { body } = render(
      '<base href="https://nieuws.example/2026/"><a href="www.example.nl">a</a>' +
        '<a href="artikel.html" rel="author">b</a><a href="mailto:jan@example.nl">c</a>' +
        '<a href="javascript:alert(1)">d</a>',
    );
    const [www, relative, mail, script] = [...body.querySelectorAll("a")];
    expect(www?.getAttribute("href")).toBe("https://www.example.nl");
    expect(www?.getAttribute("target")).toBe("_blank");
    expect(relative?.getAttribute("href")).toBe("https://nieuws.example/2026/artikel.html");
    expect(relative?.getAttribute("rel")).toBe("author noopener noreferrer");
    expect(mail?.hasAttribute("target")).toBe(false);
    expect(script?.getAttribute("href") ?? "").not.toMatch(/javascript/i);
    // The desktop window opens links itself: no target there.
    const desktop = render('<a href="https://x.example" target="_top">x</a>', { desktop: true });
    expect(desktop.body.querySelector("a")?.hasAttribute("target")).toBe(false);
  });

  it("opens only web, mail and phone addresses from a click", () => {
    expect(clickTarget("www.example.nl", null)).toBe("https://www.example.nl");
    expect(clickTarget("mailto:jan@example.nl", null)).toBe("mailto:jan@example.nl");
    expect(clickTarget("tarvel://auth?token=x", null)).toBeNull();
    expect(clickTarget("java\nscript:alert(1)", null)).toBeNull();
    expect(clickTarget("file:///etc/passwd", null)).toBeNull();
  });
});

describe("inline images", () => {
  const html =
    '<p>Logo:</p><img src="cid:Logo@Mail"><div style="background-image:url(cid:bg@x);color:red">x</div>';

  it("keeps references while resolving, swaps resolved ones, then drops the rest", () => {
    expect(render(html, { keepUnresolvedInline: true }).body.querySelector("img")).not.toBeNull();
    const done = render(html, { inlineImages: new Map([["logo@mail", "blob:local/1"]]) });
    expect(done.body.querySelector("img")?.getAttribute("src")).toBe("blob:local/1");
    expect(done.body.querySelector("div")?.getAttribute("style")).toBe("color:red");
    expect(render(html).body.querySelector("img")).toBeNull();
  });

  it("shows a picture that only VML draws as an img, once", () => {
    const images = new Map([
      ["kop@mail", "blob:local/kop"],
      ["voet@mail", "blob:local/voet"],
    ]);
    const { body } = render(
      '<v:shape><v:imagedata src="cid:kop@mail"></v:imagedata></v:shape>' +
        '<v:imagedata src="cid:voet@mail"></v:imagedata><img src="cid:voet@mail">' +
        '<v:imagedata src="cid:weg@mail"></v:imagedata>',
      { inlineImages: images },
    );
    expect([...body.querySelectorAll("img")].map((img) => img.getAttribute("src"))).toEqual([
      "blob:local/kop",
      "blob:local/voet",
    ]);
    expect(body.innerHTML).not.toContain("weg@mail");
  });

  it("puts an attached picture after the first paragraph when the mail has none", () => {
    const { body } = render("<p>Zie de foto</p><p>Groet</p>", {
      orphanImage: { url: "blob:local/2", alt: "vakantie.jpg" },
    });
    expect(body.innerHTML).toMatch(
      /^<p>Zie de foto<\/p><img src="blob:local\/2" alt="vakantie\.jpg"/,
    );
  });
});
