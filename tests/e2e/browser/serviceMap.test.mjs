// The service map's exports checked by real parts in Debian's Chromium: the Mermaid parser, the
// Excalidraw package's restore, serializer and element skeletons, a real canvas for the PNG, and
// the browser's XML parser behind the draw.io import.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startRun } from "./harness.mjs";

const pagePath = "src/DiagramsWorkspace/serviceMap/testing/index.html";
let run;
let opened;

before(async () => {
  run = await startRun({ pages: { serviceMap: pagePath } });
  opened = await run.open(`${run.pageOrigin}/${pagePath}`);
  await opened.page.waitForFunction(() => window.serviceMapPage?.ready === true);
});

after(async () => {
  await opened?.close();
  await run?.close();
});

const call = (name, ...args) => opened.page.evaluate(([fn, rest]) => window.serviceMapPage[fn](...rest), [name, args]);

describe("Mermaid exports in Chromium", () => {
  it("parses the acceptance map's flowchart", async () => {
    assert.deepEqual(await call("parseExport", "shop", "mermaid"), { ok: true, diagramType: "flowchart-v2" });
  });

  it("parses the mixed map: every shape, a subgraph, a dotted link, quotes and line breaks", async () => {
    assert.deepEqual(await call("parseExport", "mixed", "mermaid"), { ok: true, diagramType: "flowchart-v2" });
  });

  it("refuses a broken flowchart, so the check can fail", async () => {
    assert.equal((await call("parseText", 'flowchart LR\n  a["open')).ok, false);
  });
});

describe("Excalidraw in Chromium", () => {
  it("keeps every element, binding and customData through the package's restore and serializer", async () => {
    const { exported, serialized, reimported } = await call("excalidrawRestored");
    assert.deepEqual(serialized, exported);
    assert.ok(exported.some((e) => e.type === "arrow" && e.startBinding === "node-web"));
    assert.deepEqual(reimported.warnings, []);
    assert.equal(reimported.map.nodes.length, 7);
    assert.equal(reimported.map.edges.length, 6);
  });

  it("imports a scene built from the editor's element skeletons", async () => {
    const { map, warnings } = await call("skeletonImport");
    assert.deepEqual(
      map.nodes.map((n) => [n.type, n.label, n.description ?? null]),
      [
        ["service", "Orders API", "v2"],
        ["database", "Store", null],
        ["queue", "Events", null],
      ],
    );
    // The skeleton API gives the elements ids of its own: the ends are compared by label.
    const label = new Map(map.nodes.map((n) => [n.id, n.label]));
    assert.deepEqual(
      map.edges.map((e) => [label.get(e.from), label.get(e.to), e.protocol, e.label ?? null, e.async === true]),
      [
        ["Orders API", "Store", "sql", "read", false],
        ["Orders API", "Events", "other", null, true],
      ],
    );
    assert.deepEqual(warnings, ['Skipped text shape "a free note": free text does not become a node.']);
  });
});

describe("PNG and XML in Chromium", () => {
  it("draws the PNG at twice the SVG's size", async () => {
    for (const map of ["mixed", "hostile"]) {
      const result = await call("png", map);
      assert.equal(result.ok, true, result.error);
      assert.equal(result.signature, "PNG");
      assert.equal(result.type, "image/png");
      assert.equal(result.width, Math.ceil(result.svgWidth * 2));
      assert.equal(result.height, Math.ceil(result.svgHeight * 2));
    }
    assert.equal((await call("png", "hostile")).fileName, "hostile.png");
  });

  it("reports the XML parser's own message, as in jsdom", async () => {
    const result = await call("xmlMessage", "<mxfile><diagram>");
    assert.equal(result.ok, false);
    assert.match(result.error, /\S/);
    assert.doesNotMatch(result.error, /This page contains the following errors/);
    assert.deepEqual(await call("xmlMessage", "<mxfile/>"), { ok: true });
  });
});
