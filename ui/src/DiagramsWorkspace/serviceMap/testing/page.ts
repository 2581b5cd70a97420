// The browser tests' page for service maps: the test fixtures' exports and Mermaid's own parser,
// which the test calls through page.evaluate. Never part of the application's bundle.
import mermaid from "mermaid";
import { mixedMap, shopMap } from "../formats/fixtures";
import { exportMap } from "../formats/registry";

mermaid.initialize({ startOnLoad: false });

const maps = { shop: shopMap, mixed: mixedMap };

async function parseExport(mapName: keyof typeof maps, format: string) {
  const content = exportMap(maps[mapName], format).content;
  try {
    const result = await mermaid.parse(content);
    return { ok: true, diagramType: result.diagramType };
  } catch (error) {
    return { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
}

async function parseText(text: string) {
  try {
    await mermaid.parse(text);
    return { ok: true };
  } catch (error) {
    return { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
}

Object.assign(window, { serviceMapPage: { parseExport, parseText, ready: true } });
