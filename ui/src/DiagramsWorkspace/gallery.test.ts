// The gallery's 34 starters in their six groups, and its search.
import { describe, expect, it } from "vitest";
import { galleryEntries, galleryGroups, searchGallery } from "./gallery";
import { isDiagramKind } from "./kinds";

describe("the gallery", () => {
  it("holds 34 starters in six groups, in order", () => {
    const byGroup = galleryGroups.map((group) => [group, galleryEntries.filter((e) => e.group === group).map((e) => e.label)]);
    expect(byGroup).toEqual([
      ["Architecture & cloud", ["Service map", "AWS", "Azure", "Google Cloud", "Alibaba Cloud", "Kubernetes", "C4 context", "Architecture (Mermaid)"]],
      ["UML structure", ["UML class", "UML object", "UML component", "UML deployment", "UML package", "UML composite structure", "UML profile"]],
      ["UML behavior", ["UML use case", "UML activity", "UML state machine", "UML sequence", "UML communication", "UML timing", "UML interaction overview", "Sequence (Mermaid)", "State (Mermaid)"]],
      ["Process & ideas", ["Whiteboard", "Flowchart", "User journey", "Mind map"]],
      ["Data", ["ER diagram", "DBML schema", "Protobuf"]],
      ["Planning", ["Gantt", "Timeline", "Kanban"]],
    ]);
    expect(galleryEntries).toHaveLength(34);
    expect(new Set(galleryEntries.map((e) => e.id)).size).toBe(34);
    expect(galleryEntries.every((e) => isDiagramKind(e.kind) && e.description !== "")).toBe(true);
    expect(galleryEntries.filter((e) => e.provider).map((e) => [e.kind, e.provider])).toEqual(["aws", "azure", "gcp", "alibaba", "kubernetes"].map((p) => ["service_map", p]));
  });

  it.each([
    ["", 34],
    ["sequence", ["UML sequence", "Sequence (Mermaid)"]],
    ["AWS", ["AWS"]],
    ["er", ["ER diagram"]],
    ["uml beh", ["UML use case", "UML activity", "UML state machine", "UML sequence", "UML communication", "UML timing", "UML interaction overview", "Sequence (Mermaid)", "State (Mermaid)"]],
    ["planning", ["Gantt", "Timeline", "Kanban"]],
    ["tables", ["DBML schema"]],
    ["zzz", []],
  ] as const)("searching %j finds the labels, descriptions and groups that begin with each word", (query, expected) => {
    const labels = searchGallery(query).map((e) => e.label);
    if (typeof expected === "number") expect(labels).toHaveLength(expected);
    else expect(labels).toEqual(expected);
  });
});
