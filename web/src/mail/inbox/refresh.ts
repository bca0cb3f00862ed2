// When the thread lists are fetched again. A change of the mailbox refetches at most once per
// 2 s; while the user triages (the quiet window) changes only push the refetch back, and the lists
// settle 14 s after the last action or change. One controller per query client, shared by all.

import type { QueryClient } from "@tanstack/react-query";

import { inboxRules } from "../../engine";
import { queryKey } from "../../service/queryKeys";
import { mailKeys } from "../queries/keys";
import { liftHold } from "./removalHold";

export class ListRefresh {
  private quietUntil = 0;
  private lastRefetch = Number.NEGATIVE_INFINITY;
  /** The one pending refetch: a throttled one or the settle after activity. */
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly client: QueryClient) {}

  /** A change notification of the mailbox. */
  onChange(): void {
    const now = Date.now();
    if (now < this.quietUntil) {
      this.extendAfterActivity();
      return;
    }
    if (now - this.lastRefetch >= inboxRules.refetchGapMs) {
      this.refetch();
    } else if (this.timer === null) {
      this.timer = setTimeout(
        () => this.refetch(),
        this.lastRefetch + inboxRules.refetchGapMs - now,
      );
    }
  }

  /** Opens the quiet window, or makes it last at least `spanMs` from now. */
  openQuiet(spanMs: number = inboxRules.quietMs): void {
    this.quietUntil = Math.max(this.quietUntil, Date.now() + spanMs);
  }

  /** After an action: quiet for a while, and the lists settle once nothing happened for 14 s. */
  extendAfterActivity(): void {
    this.openQuiet(inboxRules.quietMs);
    this.cancelTimer();
    this.timer = setTimeout(() => {
      this.timer = null;
      this.quietUntil = 0;
      this.invalidateLists();
    }, inboxRules.settleMs);
  }

  /** An action failed: its threads come back through an immediate refetch. */
  abort(threadIds: readonly string[]): void {
    liftHold(threadIds);
    this.quietUntil = 0;
    this.cancelTimer();
    this.invalidateLists();
  }

  isQuiet(): boolean {
    return Date.now() < this.quietUntil;
  }

  private refetch(): void {
    this.cancelTimer();
    this.lastRefetch = Date.now();
    this.invalidateLists();
    void this.client.invalidateQueries({ queryKey: queryKey("outlook-mailbox-folder-tree") });
  }

  private invalidateLists(): void {
    void this.client.invalidateQueries({ queryKey: mailKeys.threadsAll() });
    void this.client.invalidateQueries({ queryKey: mailKeys.threadAll() });
  }

  private cancelTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}

const controllers = new WeakMap<QueryClient, ListRefresh>();

/** The refresh controller of `client` (made on first use). */
export function listRefresh(client: QueryClient): ListRefresh {
  let controller = controllers.get(client);
  if (!controller) {
    controller = new ListRefresh(client);
    controllers.set(client, controller);
  }
  return controller;
}
