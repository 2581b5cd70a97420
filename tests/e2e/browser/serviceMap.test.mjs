// The service map's Mermaid exports checked by the real Mermaid parser in Debian's Chromium.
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

const evaluate = (fn, ...args) => opened.page.evaluate(fn, args);

describe("Mermaid exports in Chromium", () => {
  it("parses the acceptance map's flowchart", async () => {
    assert.deepEqual(await evaluate(([map, format]) => window.serviceMapPage.parseExport(map, format), "shop", "mermaid"), {
      ok: true,
      diagramType: "flowchart-v2",
    });
  });

  it("parses the mixed map: every shape, a subgraph, a dotted link, quotes and line breaks", async () => {
    assert.deepEqual(await evaluate(([map, format]) => window.serviceMapPage.parseExport(map, format), "mixed", "mermaid"), {
      ok: true,
      diagramType: "flowchart-v2",
    });
  });

  it("refuses a broken flowchart, so the check can fail", async () => {
    const result = await evaluate(([text]) => window.serviceMapPage.parseText(text), 'flowchart LR\n  a["open');
    assert.equal(result.ok, false);
  });
});
