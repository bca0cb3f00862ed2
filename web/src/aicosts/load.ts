// Loading the AI cost screen: the summary of the period and the recent requests, asked together;
// the outcome as the screen states it.

import { call, type EngineArgs, type EngineResult } from "../engine";
import { serviceFetch } from "../service/request";

export type AiCostView = EngineResult<"aicosts.view">;
type Summary = EngineArgs<"aicosts.view">["summary"];
type Recent = EngineArgs<"aicosts.view">["recent"];

export const PERIODS = [7, 30, 90] as const;
export type Period = (typeof PERIODS)[number];
export const RECENT_LIMIT = 200;

export type Loaded =
  { kind: "ready"; view: AiCostView } | { kind: "failed"; title: string; subtitle?: string };

export async function loadAiCosts(days: Period, signal?: AbortSignal): Promise<Loaded> {
  let summary: Response;
  let recent: Response;
  try {
    [summary, recent] = await Promise.all([
      serviceFetch(`/admin/ai-costs/summary?days=${days}`, signal ? { signal } : {}),
      serviceFetch(`/admin/ai-costs/recent?limit=${RECENT_LIMIT}`, signal ? { signal } : {}),
    ]);
  } catch (error) {
    const message =
      error instanceof Error && error.message !== "" ? error.message : "Fetch mislukt";
    return { kind: "failed", title: "Kon dashboard niet laden", subtitle: message };
  }
  const statuses = [summary.status, recent.status];
  if (statuses.includes(401)) return { kind: "failed", title: "Log eerst in" };
  // Anyone but an operator is answered as if the screen did not exist.
  if (statuses.includes(404)) return { kind: "failed", title: "Niet gevonden" };
  if (!summary.ok || !recent.ok) {
    return {
      kind: "failed",
      title: "Kon dashboard niet laden",
      subtitle: `HTTP ${summary.status}/${recent.status}`,
    };
  }
  try {
    const summaryBody = (await summary.json()) as Summary;
    const recentBody = (await recent.json()) as { rows: Recent };
    return {
      kind: "ready",
      view: call("aicosts.view", { summary: summaryBody, recent: recentBody.rows }),
    };
  } catch (error) {
    const message =
      error instanceof Error && error.message !== "" ? error.message : "Fetch mislukt";
    return { kind: "failed", title: "Kon dashboard niet laden", subtitle: message };
  }
}
