// The library's filters over a small set of flows: recency by the local stamp, statuses, errors.
import { describe, expect, it } from "vitest";
import { emptyFlow, type Flow } from "../model/records";
import { filtered, filters } from "./Library";

const flow = (name: string, change: Partial<Flow> = {}): Flow => ({ ...emptyFlow(name), ...change });
const names = (flows: Flow[]) => flows.map((f) => f.name);

describe("library filters", () => {
  const flows = [
    flow("old draft", { touchedAt: "2030-01-01T00:00:00.000Z" }),
    flow("live", { status: "published", touchedAt: "2030-01-05T00:00:00.000Z" }),
    flow("held", { status: "paused" }),
    flow("broken", { healthLabel: "Run failed", touchedAt: "2030-01-03T00:00:00.000Z" }),
    flow("erring", { stats: { avgDuration: "-", errors: "2", runs: "5", successRate: "60.0%" } }),
  ];

  it.each([
    ["All", ["old draft", "live", "held", "broken", "erring"]],
    ["Recent", ["live", "broken", "old draft", "held", "erring"]],
    ["Published", ["live"]],
    ["Drafts", ["old draft", "broken", "erring"]],
    ["Paused", ["held"]],
    ["Errors", ["broken", "erring"]],
    ["Templates", []],
  ] as const)("%s", (filter, expected) => {
    expect(names(filtered(flows, filter))).toEqual(expected);
  });

  it("keeps the ten most recently touched in Recent", () => {
    const many = Array.from({ length: 12 }, (_, i) => flow(`f${i}`, { touchedAt: `2030-01-${String(i + 1).padStart(2, "0")}T00:00:00.000Z` }));
    expect(names(filtered(many, "Recent"))).toEqual(["f11", "f10", "f9", "f8", "f7", "f6", "f5", "f4", "f3", "f2"]);
    expect(filters).toEqual(["All", "Recent", "Published", "Drafts", "Paused", "Errors", "Templates"]);
  });
});
