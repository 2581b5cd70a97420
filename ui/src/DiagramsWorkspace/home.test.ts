// The home page's rules: chips, search, order, place and the time edited.
import { describe, expect, it } from "vitest";
import { diagramOfKind, type Diagram } from "./diagram";
import { chips, editedAgo, homeCards, inChip, placeOf } from "./home";
import { diagramKinds } from "./kinds";

const now = Date.parse("2025-03-10T12:00:00.000Z");
const ago = (ms: number) => new Date(now - ms).toISOString();
const second = 1000;
const minute = 60 * second;
const hour = 60 * minute;
const day = 24 * hour;

describe("the time edited", () => {
  it.each([
    [0, "just now"],
    [59 * second, "just now"],
    [60 * second, "1 min ago"],
    [59 * minute, "59 min ago"],
    [90 * minute, "1 h ago"],
    [23 * hour, "23 h ago"],
    [day, "yesterday"],
    [30 * hour, "yesterday"],
    [2 * day, "2 days ago"],
    [6 * day, "6 days ago"],
    [8 * day, new Date(now - 8 * day).toLocaleDateString()],
  ])("%i ms ago reads %s", (ms, text) => {
    expect(editedAgo(ago(ms), now)).toBe(text);
  });

  it("is empty for a time that does not read", () => {
    expect(editedAgo("soon", now)).toBe("");
  });
});

describe("the chips", () => {
  it("sort every kind into exactly one chip besides All", () => {
    const of = (kind: string) => chips.filter((chip) => chip !== "all" && inChip(kind, chip));
    expect(diagramKinds.every((k) => of(k.kind).length === 1 && inChip(k.kind, "all"))).toBe(true);
    expect(of("service_map")).toEqual(["maps"]);
    expect(of("whiteboard")).toEqual(["whiteboards"]);
    expect(diagramKinds.filter((k) => inChip(k.kind, "uml")).map((k) => k.kind)).toEqual(diagramKinds.map((k) => k.kind).filter((k) => k.startsWith("uml_")));
    expect(of("plantuml")).toEqual(["other"]);
  });
});

describe("the cards", () => {
  const make = (kind: string, name: string, description: string, edited: number, remote?: Diagram["remote"]): Diagram => ({
    ...diagramOfKind(kind),
    name,
    description,
    updatedAt: ago(edited),
    ...(remote ? { remote } : {}),
  });
  const list = [
    make("flowchart", "Login flow", "how users sign in", 3 * hour),
    make("service_map", "Shop", "", minute),
    make("uml_sequence", "Checkout", "calls", 2 * day, { id: "r", version: 4 }),
    make("whiteboard", "Ideas", "Payments brainstorm", 10 * minute),
  ];
  const names = (chip: Parameters<typeof homeCards>[1], query: string) => homeCards(list, chip, query).map((d) => d.name);

  it("show the most recently edited first", () => {
    expect(names("all", "")).toEqual(["Shop", "Ideas", "Login flow", "Checkout"]);
  });

  it.each([
    ["maps", "", ["Shop"]],
    ["uml", "", ["Checkout"]],
    ["other", "", ["Login flow"]],
    ["all", "PAYMENTS", ["Ideas"]],
    ["all", "uml seq", ["Checkout"]],
    ["all", "flowchart", ["Login flow"]],
    ["whiteboards", "login", []],
  ] as const)("in %s searching %j: %j", (chip, query, expected) => {
    expect(names(chip, query)).toEqual(expected);
  });

  it("say where a diagram lives", () => {
    expect(list.map(placeOf)).toEqual(["This browser", "This browser", "Workspace · v4", "This browser"]);
  });
});
