import { useQuery } from "@tanstack/react-query";

import { serviceBaseUrl } from "../service/baseUrl";
import { serviceRequest } from "../service/request";

type HealthState = "checking" | "ok" | "down";

const HEALTH_TEXT: Record<HealthState, string> = {
  checking: "Service controleren…",
  ok: "Service bereikbaar",
  down: "Service niet bereikbaar",
};

function useServiceHealth(): HealthState {
  const health = useQuery({
    queryKey: ["service", "health"],
    queryFn: () => serviceRequest("/health"),
    retry: false,
  });
  if (health.isPending) return "checking";
  return health.isSuccess ? "ok" : "down";
}

export function StartScreen() {
  const state = useServiceHealth();
  return (
    <main className="boot-screen">
      <section className="boot-card" aria-labelledby="start-title">
        <img className="boot-card__logo" src="/tarvel-app-icon.png" alt="" width={72} height={72} />
        <h1 id="start-title">Tarvel</h1>
        <p>Je mail en je assistent op één plek.</p>
        <div className="service-status" role="status" data-state={state}>
          <span className="service-status__dot" aria-hidden="true" />
          <span>{HEALTH_TEXT[state]}</span>
          <code>{serviceBaseUrl()}</code>
        </div>
      </section>
    </main>
  );
}
