// Keeps the address and the UiStore's view and thread in step: read once when the shell appears,
// replace (never push) the history entry on every change, follow back and forward.

import { useEffect } from "react";

import { addressQuery, AIKOSTEN_PATH, readAddress, selectionAfterHistoryStep } from "./address";
import { useUiStore } from "./UiStore";

function applyInitialAddress(): void {
  const { setActiveView, selectThread } = useUiStore.getState();
  if (window.location.pathname === AIKOSTEN_PATH) {
    setActiveView("aikosten");
    return;
  }
  const { view, thread } = readAddress(window.location.search);
  if (view !== null) setActiveView(view);
  if (thread !== null) selectThread(thread);
}

function writeAddress(): void {
  const { activeView, selectedThreadId } = useUiStore.getState();
  if (activeView === "aikosten") return;
  const { pathname, search, hash } = window.location;
  const query = addressQuery(search, activeView, selectedThreadId);
  if (query === search) return;
  window.history.replaceState(window.history.state, "", `${pathname}${query}${hash}`);
}

function followHistoryStep(): void {
  const state = useUiStore.getState();
  const { view, thread } = selectionAfterHistoryStep(
    window.location.pathname,
    window.location.search,
    state.activeView,
  );
  if (view !== null) state.setActiveView(view);
  if (view !== "aikosten") useUiStore.getState().selectThread(thread);
}

export function useAddressSync(): void {
  useEffect(() => {
    applyInitialAddress();
    const unsubscribe = useUiStore.subscribe((next, previous) => {
      if (
        next.activeView !== previous.activeView ||
        next.selectedThreadId !== previous.selectedThreadId
      ) {
        writeAddress();
      }
    });
    window.addEventListener("popstate", followHistoryStep);
    return () => {
      unsubscribe();
      window.removeEventListener("popstate", followHistoryStep);
    };
  }, []);
}
