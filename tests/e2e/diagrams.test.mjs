// The Diagrams workspace in the real window against the stand-in: a new flowchart saved to the
// workspace from the desktop says client desktop and version 0, and the editor shows version 1.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { openDiagramsWindow } from "./lib/diagrams.mjs";

let H;
let standin;

before(async () => {
  ({ H, standin } = await openDiagramsWindow());
});

after(async () => {
  await H?.stop();
  await standin?.close();
});

test("New diagram, Flowchart, Save to workspace: created from the desktop at version 0, then v1", async () => {
  await H.click(".diagram-new > button");
  await H.click('.diagram-new-menu [data-kind="flowchart"]');
  await H.driver.waitFor(`return document.querySelector('.diagram-editor[data-kind="flowchart"] .diagram-drawing[data-state="drawn"] svg') !== null;`);
  assert.equal(await H.run(`return document.querySelector(".diagram-location").textContent;`), "In this browser · Save to workspace");
  await H.click(".diagram-location button");
  await H.driver.waitFor(`return document.querySelector(".diagram-location")?.textContent === "Saved to workspace · v1";`);
  const creates = standin.callsTo("CreateDiagram");
  assert.equal(creates.length, 1);
  assert.deepEqual(
    [creates[0].headers["movrane-client"], creates[0].request.diagram.version, creates[0].request.diagram.kind, creates[0].request.diagram.name],
    ["desktop", undefined, "flowchart", "New Flowchart"],
  );
});
