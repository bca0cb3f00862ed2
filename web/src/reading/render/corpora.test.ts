// @vitest-environment jsdom
// The sanitiser's settings over real-world sets that live outside the repository (beside it as
// shared/corpora, or where TARVEL_CORPORA points): hostile vectors come out without a script, a
// handler or an active address; real newsletters keep their tables, images and links.

import { beforeAll, describe, expect, it } from "vitest";

import { initEngineForTests } from "../../engine/testing";
import { renderMailHtml } from "./sanitize";

beforeAll(initEngineForTests);

// The interface's type set has no Node types; name the Node APIs this file needs.
interface NodeFs {
  existsSync(this: void, path: string): boolean;
  readFileSync(this: void, path: string, encoding: "utf8"): string;
}
const nodeFs = "node:fs";
const { existsSync, readFileSync } = (await import(/* @vite-ignore */ nodeFs)) as NodeFs;
const env = (globalThis as { process?: { env: Record<string, string | undefined> } }).process?.env;

const corpora = [
  env?.TARVEL_CORPORA,
  new URL("../../../../../shared/corpora", import.meta.url).pathname,
].find((dir): dir is string => Boolean(dir && existsSync(dir)));
const read = (path: string) => readFileSync(`${corpora ?? ""}/${path}`, "utf8");

const render = (html: string) => renderMailHtml(html, { blockTrackers: true, desktop: false }).body;

const URL_ATTRIBUTES = new Set(["href", "src", "action", "formaction", "xlink:href", "background"]);
const SCRIPT_SCHEME = /^(?:javascript|vbscript):/i;
// A data: address is only passive where it is loaded as a picture or a sound.
const NAVIGATES = new Set([
  "a",
  "area",
  "form",
  "button",
  "input",
  "iframe",
  "frame",
  "embed",
  "object",
]);

/** What in a sanitised body could still act: scripts, handlers, active addresses. */
function active(body: HTMLElement): string[] {
  const found: string[] = [];
  for (const el of body.querySelectorAll("*")) {
    if (el.localName === "script") found.push("<script>");
    for (const { name, value } of el.attributes) {
      if (/^on/i.test(name)) found.push(`${el.localName} ${name}`);
      if (!URL_ATTRIBUTES.has(name)) continue;
      // Browsers ignore blanks and control characters inside a scheme.
      // eslint-disable-next-line no-control-regex -- the characters a browser skips in a scheme
      const squeezed = value.replace(/[\u0000-\u0020]/g, "");
      if (SCRIPT_SCHEME.test(squeezed) || (NAVIGATES.has(el.localName) && /^data:/i.test(squeezed)))
        found.push(`${el.localName} ${name}=${value.slice(0, 40)}`);
    }
  }
  return found;
}

describe.skipIf(!corpora)("real-world sets", () => {
  it("leaves no script, handler or active address in any hostile vector", () => {
    const vectors = JSON.parse(read("html-sanitizer-dompurify/vectors.json")) as {
      title: string;
      payload: string;
    }[];
    expect(vectors.length).toBeGreaterThan(100);
    const failures = vectors.flatMap((v) =>
      active(render(v.payload)).map((f) => `${v.title}: ${f}`),
    );
    expect(failures).toEqual([]);
  }, 120_000);

  it.each(["email.html", "email-inlined.html"])("keeps %s readable", (name) => {
    const html = read(`html-benign-email/${name}`);
    const original = new DOMParser().parseFromString(html, "text/html");
    const body = render(html);
    const count = (root: ParentNode, selector: string) => root.querySelectorAll(selector).length;
    expect(count(original, "table")).toBeGreaterThan(0);
    for (const selector of ["table", "img", "a[href]"])
      expect(count(body, selector), selector).toBe(count(original, selector));
    expect(body.textContent).toContain(original.body.textContent?.trim().split(/\s+/)[0] ?? "");
  });
});
