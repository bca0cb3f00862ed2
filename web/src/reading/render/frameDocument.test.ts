// Heights in viewport units follow the reader's window, not the frame they would grow.

import { describe, expect, it } from "vitest";

import { pinViewportHeights } from "./frameDocument";

describe("viewport heights in mail CSS", () => {
  it.each([
    ["height:100vh", "height:800px"],
    ["min-height: 50dvh; width: 100vw", "min-height: 400px; width: 100vw"],
    [
      ".a{height:calc(100svh - 20px)} .b{top:-12.5vh}",
      ".a{height:calc(800px - 20px)} .b{top:-100px}",
    ],
    ["height: .5vh", "height: 4px"],
    ["color: red", "color: red"],
  ])("%s", (css, pinned) => {
    expect(pinViewportHeights(css, 800)).toBe(pinned);
  });
});
