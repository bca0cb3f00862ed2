import { describe, expect, it } from "vitest";

import { matchesSearch, ROADMAP, statusCounts, wishListText } from "./catalogue";

describe("roadmap catalogue", () => {
  it("holds six categories with 17 features and unique ids", () => {
    const ids = ROADMAP.flatMap((c) => c.features.map((f) => f.id));
    expect(ROADMAP).toHaveLength(6);
    expect(ids).toHaveLength(17);
    expect(new Set(ids).size).toBe(17);
    expect(statusCounts(ROADMAP).done).toBeGreaterThan(0);
  });

  it("writes the wish list grouped by category in catalogue order", () => {
    const text = wishListText(
      [
        { name: "A", features: [{ id: "a1", title: "Eén", description: "d1", status: "todo" }] },
        { name: "B", features: [{ id: "b1", title: "Twee", description: "d2", status: "done" }] },
        { name: "C", features: [{ id: "c1", title: "Drie", description: "d3", status: "todo" }] },
      ],
      new Set(["c1", "a1"]),
    );
    expect(text).toBe(
      "Wenslijst — features om toe te voegen:\n\nA:\n  • Eén — d1\n\nC:\n  • Drie — d3\n\n",
    );
  });

  it.each([
    ["", true],
    ["  AGENDA ", true],
    ["TRIËREN", true],
    ["nergens", false],
  ])("search %j finds the feature: %s", (query, expected) => {
    const feature = {
      id: "x",
      title: "Eén inbox",
      description: "Om te triëren",
      status: "done",
    } as const;
    expect(matchesSearch(feature, "Agenda", query)).toBe(expected);
  });
});
