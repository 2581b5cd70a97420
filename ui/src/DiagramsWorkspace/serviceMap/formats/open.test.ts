// Opening files: Mermaid flowcharts read into maps, the export read back, format detection by name
// and by text, the map named after its file, and the refusals.
import { describe, expect, it } from "vitest";
import { ServiceMapError } from "../model";
import { writeServiceMap } from "../writer";
import { mixedMap } from "./fixtures";
import { mapFailure } from "./testing";
import { exportMermaid, importMermaid } from "./mermaid";
import { detectFormat, openMapFile } from "./registry";


describe("Mermaid import", () => {
  it("reads the acceptance flowchart: a node list, an inline label, names and arranges it", () => {
    const { format, map, warnings } = openMapFile("flow.mmd", "flowchart LR\nA & B --> C\nC -- calls --> D");
    expect(format).toBe("mermaid");
    expect(warnings).toEqual([]);
    expect(map.name).toBe("flow");
    expect(map.edges).toEqual([
      { id: "e1", from: "A", to: "C", protocol: "other" },
      { id: "e2", from: "B", to: "C", protocol: "other" },
      { id: "e3", from: "C", to: "D", protocol: "other", label: "calls" },
    ]);
    expect(map.nodes.map((n) => [n.id, n.x])).toEqual([
      ["A", 40],
      ["B", 40],
      ["C", 304],
      ["D", 568],
    ]);
  });

  it.each([
    ["database", "a[(DB)]"],
    ["queue", "a[[Q]]"],
    ["cache", "a((C))"],
    ["client", "a([Web])"],
    ["external", "a{{Ext}}"],
    ["storage", "a[/S/]"],
    ["storage", "a[\\S\\]"],
    ["service", "a[S]"],
    ["service", "a(S)"],
    ["service", "a{S}"],
    ["queue", "a>Flag]"],
    ["service", "a"],
  ])("reads a %s from %s", (type, statement) => {
    expect(importMermaid(`graph TD\n${statement}`).map.nodes[0].type).toBe(type);
  });

  it("reads quoted texts with their escapes, and a later reference updates the node", () => {
    const { map } = importMermaid('flowchart LR\n  a["Say #quot;hi#quot;<br>and more<br/>lines"]\n  b --> a\n  b[(Store)]');
    expect(map.nodes.map((n) => [n.id, n.type, n.label, n.description])).toEqual([
      ["a", "service", 'Say "hi"', "and more\nlines"],
      ["b", "database", "Store", undefined],
    ]);
  });

  it.each([
    ["-->", "A --> B", false, undefined],
    ["---", "A --- B", false, undefined],
    ["-.->", "A -.-> B", true, undefined],
    ["-.-", "A -.- B", true, undefined],
    ["==>", "A ==> B", false, undefined],
    ["===", "A === B", false, undefined],
    ["--o", "A --o B", false, undefined],
    ["--x", "A --x B", false, undefined],
    ["<-->", "A <--> B", false, undefined],
    ["a barred label", "A -->|grpc: GetUser| B", false, "GetUser"],
    ["a quoted barred label", 'A -->|"HTTP: GET /a"| B', false, "GET /a"],
    ["a dotted inline label", "A -. wss .-> B", true, undefined],
  ])("reads the link %s", (_, statement, async, label) => {
    const edge = importMermaid(`flowchart LR\n${statement}`).map.edges[0];
    expect([edge.from, edge.to, edge.async === true, edge.label]).toEqual(["A", "B", async, label]);
  });

  it("joins every node on the left to every node on the right, along a chain", () => {
    const { map } = importMermaid("flowchart LR\na & b --> c & d --> e");
    expect(map.edges.map((e) => `${e.id}:${e.from}>${e.to}`)).toEqual(["e1:a>c", "e2:a>d", "e3:b>c", "e4:b>d", "e5:c>e", "e6:d>e"]);
  });

  it("reads subgraphs as groups and drops the empty ones", () => {
    const { map, warnings } = importMermaid(
      ["flowchart LR", "subgraph group_vpc[Private network]", "  a --> b", "  subgraph Inner", "    c", "  end", "end", "subgraph Nothing at all", "end", "subgraph", "  d", "a --> d"].join("\n"),
    );
    expect(map.groups).toEqual([
      { id: "vpc", label: "Private network", nodeIds: ["a", "b"] },
      { id: "Inner", label: "Inner", nodeIds: ["c"] },
      { id: "4", label: "group_4", nodeIds: ["d"] },
    ]);
    expect(warnings).toEqual(['Dropped group "Nothing at all": it has no nodes.']);
  });

  it("skips styling statements by their first word, with their line numbers", () => {
    const text = "flowchart LR\nclassDef x fill:#f00\nA-->B\nclass A x\nstyle B fill:#0f0\nlinkStyle 0 stroke:#f00\nclick A call cb()\ndirection TB";
    const { warnings, map } = importMermaid(text);
    expect(warnings).toEqual([
      "Skipped line 2: classDef statements have no meaning in a service map.",
      "Skipped line 4: class statements have no meaning in a service map.",
      "Skipped line 5: style statements have no meaning in a service map.",
      "Skipped line 6: linkStyle statements have no meaning in a service map.",
      "Skipped line 7: click statements have no meaning in a service map.",
      "Skipped line 8: direction statements have no meaning in a service map.",
    ]);
    expect(map.nodes.map((n) => n.id)).toEqual(["A", "B"]);
    expect(importMermaid("flowchart LR\nclassifier-->B").map.nodes.map((n) => n.id)).toEqual(["classifier", "B"]);
  });

  it("removes code fences, comments and line-ending semicolons", () => {
    const { map, warnings } = importMermaid("```mermaid\ngraph LR;\n  %% a comment\n  A-->B; %% trailing\n```\n");
    expect(warnings).toEqual([]);
    expect(map.edges.map((e) => [e.from, e.to])).toEqual([["A", "B"]]);
  });

  it("says which lines it cannot read", () => {
    const { warnings, map } = importMermaid("flowchart LR\nA --> \nB --> C\nD[unclosed");
    expect(warnings).toEqual(["Skipped line 2: it is neither nodes nor connections of a flowchart.", "Skipped line 4: it is neither nodes nor connections of a flowchart."]);
    expect(map.nodes.map((n) => n.id)).toEqual(["B", "C"]);
  });

  it.each([
    ["sequenceDiagram\nA->>B: hi", "Only Mermaid flowcharts (flowchart / graph) can be imported as a service map."],
    ["", "Only Mermaid flowcharts (flowchart / graph) can be imported as a service map."],
    ["flowchart LR\nclassDef x fill:#f00", "The Mermaid flowchart has no nodes."],
  ])("refuses %j", (text, message) => {
    expect(mapFailure(() => importMermaid(text))).toBe(message);
  });

  it("reads its own export back with labels, types, protocols, async calls and groups", () => {
    const { map, warnings } = importMermaid(exportMermaid(mixedMap));
    expect(warnings).toEqual([]);
    const byId = new Map(map.nodes.map((n) => [n.id, n]));
    for (const node of mixedMap.nodes) {
      const back = byId.get(node.id === "1st" ? "n_1st" : node.id)!;
      expect([back.label, back.type]).toEqual([node.label.split("\n")[0], node.type]);
    }
    expect(byId.get("n_1st")?.description).toBe("beta");
    expect(map.edges.map((e) => [e.protocol, e.label, e.async === true])).toEqual(
      mixedMap.edges.map((e) => [e.protocol, e.label, e.async === true]),
    );
    expect(map.groups).toEqual([{ id: "vpc", label: "Private network", nodeIds: ["n_1st", "db"] }]);
    expect(map.name).toBe("Imported from Mermaid");
  });

  it("turns any text into a map or a ServiceMapError", () => {
    const texts = ["flowchart", "graph LR\n-->", "flowchart LR\n&&&", "flowchart LR\nA[[[x]]]", "graph\n\"\"\"", "flowchart LR\nA-->|unclosed B"];
    for (const text of texts) {
      try {
        expect(importMermaid(text).map.version).toBe(1);
      } catch (error) {
        expect(error).toBeInstanceOf(ServiceMapError);
      }
    }
  });
});

describe("detectFormat", () => {
  it.each([
    ["m.QUELVAR-MAP.JSON", "anything", "quelvar"],
    ["a.excalidraw", "", "excalidraw"],
    ["a.drawio", "", "drawio"],
    ["y.drawio.xml", "graph LR", "drawio"],
    ["f.mmd", "", "mermaid"],
    ["f.Mermaid", "", "mermaid"],
    ["scene.json", '  {"type": "excalidraw", "elements": []}', "excalidraw"],
    ["map.json", '{"name": "x", "nodes": []}', "quelvar"],
    ["other.json", '{"name": "x"}', null],
    ["d.xml", '<?xml version="1.0"?>\n<mxfile host="x">', "drawio"],
    ["d.xml", "<mxGraphModel><root/></mxGraphModel>", "drawio"],
    ["d.xml", "<svg></svg>", null],
    ["notes.txt", "graph LR\nA-->B", "mermaid"],
    ["README.md", "```mermaid\nflowchart TD\nA-->B\n```", "mermaid"],
    ["x.csv", "hello", null],
  ])("%s", (fileName, text, format) => {
    expect(detectFormat(fileName, text)).toBe(format);
  });

  it("looks only at the first 2000 characters of the text", () => {
    expect(detectFormat("x", `{${" ".repeat(2000)}"nodes": []}`)).toBeNull();
  });
});

describe("openMapFile", () => {
  it("opens a text file holding a flowchart", () => {
    const { format, map } = openMapFile("notes.txt", "graph LR\nA-->B");
    expect([format, map.nodes.length, map.edges.length, map.name]).toEqual(["mermaid", 2, 1, "notes.txt"]);
  });

  it("refuses what it cannot read, naming the import formats", () => {
    expect(mapFailure(() => openMapFile("x.csv", "hello"))).toBe('Quelvar cannot open "x.csv". Supported: .quelvar-map.json, .excalidraw, .drawio, .mmd.');
  });

  it.each([
    ["Payments.quelvar-map.json", "Service map", "Payments"],
    ["Payments.quelvar-map.json", "Kept name", "Kept name"],
    ["Payments.JSON", "Service map", "Payments"],
    [".quelvar-map.json", "Service map", "Service map"],
  ])("names the map from %s when it is called %s", (fileName, stored, expected) => {
    const text = writeServiceMap({ version: 1, name: stored, nodes: [], edges: [], groups: [] });
    expect(openMapFile(fileName, text).map.name).toBe(expected);
  });

  it.each([
    ["flow.MMD", "flow"],
    ["flow.mermaid", "flow"],
    ["docs.md", "docs"],
    ["diagram", "diagram"],
    ["  .mmd", "Imported from Mermaid"],
  ])("names a Mermaid map after %s", (fileName, name) => {
    expect(openMapFile(fileName, "graph LR\nA-->B").map.name).toBe(name);
  });
});
