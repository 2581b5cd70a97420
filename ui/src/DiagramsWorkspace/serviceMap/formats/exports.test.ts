// @vitest-environment node
// The text exports: exact content for the small acceptance map, golden files for a mixed map, and
// the real tools' verdicts on them (Graphviz's dot, PlantUML's syntax check).
import { execFileSync, spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { ServiceMapError, type ServiceMap } from "../model";
import { readServiceMap } from "../reader";
import { mixedMap, shopMap } from "./fixtures";
import { exportMap } from "./registry";
import { exportFileName, mapFormats } from "./table";

// The real tools start a JVM or a renderer: on a loaded machine that takes a while.
const slow = { timeout: 60_000 };
const golden = (name: string) => readFileSync(new URL(`./golden/${name}`, import.meta.url), "utf8");

describe("the acceptance map", () => {
  it("exports to Mermaid exactly", () => {
    expect(exportMap(shopMap, "mermaid")).toEqual({
      fileName: "shop.mmd",
      mime: "text/vnd.mermaid",
      content: 'flowchart LR\n  web(["Web"])\n  api["API"]\n  web -->|"HTTP: GET /x"| api\n',
    });
  });

  it("exports to DOT that dot renders", slow, () => {
    const { content } = exportMap(shopMap, "dot");
    expect(content.split("\n").slice(0, 2)).toEqual(['digraph "Shop" {', "  rankdir=LR;"]);
    expect(() => execFileSync("dot", ["-Tsvg"], { input: content, stdio: ["pipe", "pipe", "pipe"] })).not.toThrow();
  });

  it("exports to PlantUML that passes its syntax check", slow, () => {
    const { content } = exportMap(shopMap, "plantuml");
    expect(content.split("\n").slice(0, 3)).toEqual(["@startuml", "title Shop", "left to right direction"]);
    expect(plantumlVerdict(content)).toEqual({ status: 0, kind: "DESCRIPTION", detail: "(2 entities)" });
  });
});

/** PlantUML's own reading of a text: exit status, diagram kind and what it counted. */
function plantumlVerdict(text: string) {
  const run = spawnSync("plantuml", ["-syntax"], { input: text, encoding: "utf8" });
  const [kind, detail] = run.stdout.split("\n");
  return { status: run.status, kind, detail };
}

describe("the mixed map", () => {
  it.each([
    ["mermaid", "mixed.mmd"],
    ["dot", "mixed.dot"],
    ["plantuml", "mixed.puml"],
    ["d2", "mixed.d2"],
    ["structurizr", "mixed.dsl"],
  ])("%s matches its golden file", (format, file) => {
    expect(exportMap(mixedMap, format).content).toBe(golden(file));
  });

  it("renders through dot with every node and the cluster", slow, () => {
    const svg = execFileSync("dot", ["-Tsvg"], { input: exportMap(mixedMap, "dot").content, encoding: "utf8" });
    expect(svg.match(/class="node"/g)).toHaveLength(mixedMap.nodes.length);
    expect(svg.match(/class="edge"/g)).toHaveLength(mixedMap.edges.length);
    expect(svg.match(/class="cluster"/g)).toHaveLength(1);
  });

  it("passes PlantUML's syntax check with every node as an entity", slow, () => {
    expect(plantumlVerdict(exportMap(mixedMap, "plantuml").content)).toEqual({
      status: 0,
      kind: "DESCRIPTION",
      detail: `(${mixedMap.nodes.length} entities)`,
    });
  });

  it("writes the id 1st as n_1st in every text format, and D2 paths through the group", () => {
    for (const format of ["mermaid", "dot", "plantuml", "d2"]) {
      const content = exportMap(mixedMap, format).content;
      expect(content).toContain("n_1st");
      expect(content).not.toMatch(/(^|[^_])1st/m);
    }
    expect(exportMap(mixedMap, "d2").content).toContain("group_vpc.n_1st -> group_vpc.db");
  });

  it("draws a node listed by two groups only in the first", () => {
    const twice: ServiceMap = { ...mixedMap, groups: [...mixedMap.groups, { id: "again", label: "Again", nodeIds: ["db", "web"] }] };
    const mermaid = exportMap(twice, "mermaid").content;
    expect(mermaid.match(/^\s+db\[/gm)).toHaveLength(1);
    expect(mermaid).toContain('  subgraph group_again["Again"]\n    web(["Web app"])\n  end');
  });
});

describe("file names and refusals", () => {
  it("names files after the map, the slug rule of the routes", () => {
    expect(exportFileName("My Map!!", "dot")).toBe("my-map.dot");
    expect(exportMap({ ...shopMap, name: "  " }, "mermaid").fileName).toBe("service-map.mmd");
    expect(exportMap({ ...shopMap, name: "Ünïcode Map" }, "structurizr").fileName).toBe("n-code-map.dsl");
  });

  it("refuses a format outside the table", () => {
    let error: unknown;
    try {
      exportMap(shopMap, "visio");
    } catch (caught) {
      error = caught;
    }
    expect(error).toBeInstanceOf(ServiceMapError);
    expect((error as Error).message).toBe('Unknown diagram format "visio".');
  });

  it("lists the formats of the table", () => {
    expect(mapFormats.map((f) => [f.id, f.extension, f.canImport])).toEqual([
      ["quelvar", ".quelvar-map.json", true],
      ["excalidraw", ".excalidraw", true],
      ["drawio", ".drawio", true],
      ["mermaid", ".mmd", true],
      ["dot", ".dot", false],
      ["plantuml", ".puml", false],
      ["d2", ".d2", false],
      ["structurizr", ".dsl", false],
      ["svg", ".svg", false],
    ]);
    expect(mapFormats.find((f) => f.id === "drawio")?.label).toBe("draw.io / diagrams.net");
  });

  it("exports the map's own JSON through the writer", () => {
    const { content, fileName, mime } = exportMap(mixedMap, "quelvar");
    expect([fileName, mime]).toEqual(["shop-backend.quelvar-map.json", "application/json"]);
    expect(readServiceMap(content).map).toEqual(mixedMap);
  });
});
