// Which top-level screen an address opens: the browser sign-in page for the desktop program, the
// administration console, or the application.

export type TopLevelScreen = "desktop-login" | "admin" | "app";

export function topLevelScreenFor(
  pathname: string,
  hostname: string,
  inDesktopHost: boolean,
): TopLevelScreen {
  if (pathname === "/desktop-login") return "desktop-login";
  // The console is for the service's operators in a browser, never inside the desktop program.
  const admin = hostname.toLowerCase().startsWith("admin.") || pathname.startsWith("/admin");
  return admin && !inDesktopHost ? "admin" : "app";
}
