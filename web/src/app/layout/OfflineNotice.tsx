import { useEffect, useState } from "react";

import { useUiStore } from "../navigation/UiStore";

export const OFFLINE_TEXT =
  "Je bent offline — lezen werkt vanuit cache; verzendingen staan in de wachtrij.";
const RECONNECTED_MS = 3500;

export function reconnectedText(pending: number): string {
  if (pending <= 0) return "Verbinding hersteld.";
  return `Verbinding hersteld — ${pending} ${pending === 1 ? "actie" : "acties"} synchroniseren…`;
}

type Connectivity = "online" | "offline" | "reconnected";

function useConnectivity(): Connectivity {
  const [state, setState] = useState<Connectivity>(() =>
    navigator.onLine === false ? "offline" : "online",
  );
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const offline = () => {
      clearTimeout(timer);
      setState("offline");
    };
    const online = () => {
      clearTimeout(timer);
      setState("reconnected");
      timer = setTimeout(() => setState("online"), RECONNECTED_MS);
    };
    window.addEventListener("offline", offline);
    window.addEventListener("online", online);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("offline", offline);
      window.removeEventListener("online", online);
    };
  }, []);
  return state;
}

export function OfflineNotice() {
  const state = useConnectivity();
  const pending = useUiStore((s) => s.pendingActions.length);
  if (state === "online") return null;
  return (
    <div className="offline-notice" role="status" data-state={state}>
      {state === "offline" ? OFFLINE_TEXT : reconnectedText(pending)}
    </div>
  );
}
