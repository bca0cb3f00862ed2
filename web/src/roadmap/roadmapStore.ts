// Whether the roadmap window is open; in memory, closed at every start.

import { create } from "zustand";

export const useRoadmapStore = create<{ open: boolean }>(() => ({ open: false }));

export function openRoadmap(): void {
  useRoadmapStore.setState({ open: true });
}

export function closeRoadmap(): void {
  useRoadmapStore.setState({ open: false });
}
