import { describe, expect, it } from "vitest";

import { topLevelScreenFor } from "./topLevel";

describe("top-level screen", () => {
  it.each([
    ["/", "localhost", false, "app"],
    ["/desktop-login", "localhost", false, "desktop-login"],
    ["/desktop-login", "localhost", true, "desktop-login"],
    ["/admin", "localhost", false, "admin"],
    ["/admin/users", "localhost", false, "admin"],
    ["/", "admin.tarvel.example", false, "admin"],
    ["/", "Admin.Tarvel.example", false, "admin"],
    ["/", "badmin.tarvel.example", false, "app"],
    ["/inbox/admin", "localhost", false, "app"],
    // The console is never shown inside the desktop program.
    ["/admin", "localhost", true, "app"],
  ] as const)("%s on %s (desktop host %s) opens %s", (path, host, inHost, screen) => {
    expect(topLevelScreenFor(path, host, inHost)).toBe(screen);
  });
});
