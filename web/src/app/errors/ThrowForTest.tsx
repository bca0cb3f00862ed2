// A test-only switch that makes drawing fail, so tests can reach the error card. It needs both
// the address parameter `__throw=1` and, outside development, the local storage flag
// "tarvel_test_hooks" = "1"; neither is set by the program itself.

function testHooksEnabled(): boolean {
  if (import.meta.env.DEV) return true;
  try {
    return localStorage.getItem("tarvel_test_hooks") === "1";
  } catch {
    return false;
  }
}

export function throwRequested(search: string, hooksEnabled: boolean): boolean {
  return hooksEnabled && new URLSearchParams(search).get("__throw") === "1";
}

export function ThrowForTest() {
  if (throwRequested(window.location.search, testHooksEnabled())) {
    throw new Error("Testfout: scherm gooide met opzet een fout (__throw=1)");
  }
  return null;
}
