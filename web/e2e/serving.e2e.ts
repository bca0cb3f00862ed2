import { readdirSync, readFileSync } from "node:fs";
import { request } from "node:http";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliDecompressSync, gunzipSync } from "node:zlib";

import { describe, expect, it } from "vitest";

import { openApp, requestsTo, serviceUrl } from "./harness";

const dist = resolve(dirname(fileURLToPath(import.meta.url)), "..", "dist");

interface RawAnswer {
  status: number;
  headers: Record<string, string | string[] | undefined>;
  body: Buffer;
}

// The bytes as sent: fetch would undo the content coding on the way.
function rawGet(path: string, acceptEncoding: string): Promise<RawAnswer> {
  return new Promise((done, failed) => {
    const req = request(`${serviceUrl()}${path}`, {
      headers: acceptEncoding ? { "Accept-Encoding": acceptEncoding } : {},
    });
    req.on("response", (res) => {
      const chunks: Buffer[] = [];
      res.on("data", (chunk: Buffer) => chunks.push(chunk));
      res.on("end", () =>
        done({ status: res.statusCode ?? 0, headers: res.headers, body: Buffer.concat(chunks) }),
      );
    });
    req.on("error", failed);
    req.end();
  });
}

function builtAsset(pattern: RegExp): string {
  const name = readdirSync(join(dist, "assets")).find((file) => pattern.test(file));
  if (!name) throw new Error(`no file like ${pattern} in dist/assets`);
  return `/assets/${name}`;
}

describe("serving the built interface", () => {
  const decoders: Record<string, (body: Buffer) => Buffer> = {
    br: brotliDecompressSync,
    gzip: gunzipSync,
    identity: (body) => body,
  };

  it.each([
    ["gzip, deflate, br, zstd", "br"],
    ["gzip, deflate", "gzip"],
    ["", "identity"],
  ])("answers %j with %s forms that decode to the built files", async (accept, coding) => {
    for (const path of [builtAsset(/^index-.*\.js$/), builtAsset(/^tarvel-engine-.*\.wasm$/)]) {
      const answer = await rawGet(path, accept);
      expect(answer.status).toBe(200);
      expect(answer.headers["content-encoding"] ?? "identity").toBe(coding);
      expect(Number(answer.headers["content-length"])).toBe(answer.body.length);
      expect(answer.headers.vary).toBe("Accept-Encoding");
      const decode = decoders[coding];
      expect(decode && decode(answer.body).equals(readFileSync(join(dist, path)))).toBe(true);
    }
  });

  it("serves the engine as WebAssembly the browser can compile while it streams", async () => {
    const answer = await rawGet(builtAsset(/^tarvel-engine-.*\.wasm$/), "br");
    expect(answer.headers["content-type"]).toBe("application/wasm");
    expect(answer.headers["cache-control"]).toBe("public, max-age=31536000, immutable");
  });

  it("sends a Content-Security-Policy that the first screens keep to", async () => {
    const app = await openApp("/", {
      prepare: (page) =>
        page.addInitScript(() => {
          const seen: string[] = [];
          Object.assign(window, { cspViolations: seen });
          document.addEventListener("securitypolicyviolation", (event) => {
            seen.push(`${event.effectiveDirective} ${event.blockedURI}`);
          });
        }),
    });
    const { page } = app;
    const [entry] = requestsTo(app, "/");
    const policy = (await entry?.response())?.headers()["content-security-policy"] ?? "";
    expect(policy).toContain("default-src 'self'");
    expect(policy).toContain("script-src 'self' 'wasm-unsafe-eval'");
    expect(policy).toContain("frame-ancestors 'none'");

    await page.getByText("Welkom terug.").waitFor();
    await page.getByRole("button", { name: "Demo bekijken" }).click();
    const nav = page.getByRole("navigation", { name: "Navigatie" });
    await nav.waitFor();
    await nav.getByRole("button", { name: "Agenda", exact: true }).click();
    await page.getByRole("region", { name: "Agenda" }).waitFor();

    const violations = await page.evaluate(
      () => (window as unknown as { cspViolations: string[] }).cspViolations,
    );
    expect(violations).toEqual([]);
    expect(app.errors.filter((e) => e.includes("Content Security Policy"))).toEqual([]);
  });
});
