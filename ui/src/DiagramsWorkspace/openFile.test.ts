// Opening a file as a map: the size is checked before anything is read, the text must be UTF-8,
// and the message counts what was opened.
import { describe, expect, it, vi } from "vitest";
import { maxFileBytes, openMapFromFile } from "./openFile";

const fileOf = (name: string, bytes: Uint8Array | string, size?: number) => {
  const data = typeof bytes === "string" ? new TextEncoder().encode(bytes) : bytes;
  return { name, size: size ?? data.byteLength, arrayBuffer: vi.fn(async () => data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength) as ArrayBuffer) };
};

describe("openMapFromFile", () => {
  it("refuses a file over 5 MB without reading it", async () => {
    const file = fileOf("big.drawio", "", maxFileBytes + 1);
    await expect(openMapFromFile(file)).rejects.toThrow("The file is larger than 5 MB.");
    expect(file.arrayBuffer).not.toHaveBeenCalled();
  });

  it("reads a file of exactly 5 MB", async () => {
    const head = "flowchart LR\n  a --> b\n";
    const text = head + "%%".padEnd(maxFileBytes - head.length - 1, "x") + "\n";
    const opened = await openMapFromFile(fileOf("exact.mmd", text));
    expect(opened.message).toBe("Opened exact.mmd (Mermaid flowchart): 2 nodes, 1 connection.");
  });

  it.each([
    ["not UTF-8", fileOf("latin.mmd", new Uint8Array([0x66, 0x6c, 0x6f, 0x77, 0x63, 0x68, 0x61, 0x72, 0x74, 0x20, 0xe9])), "“latin.mmd” is not UTF-8 text."],
    ["of no known format", fileOf("x.csv", "a,b\n"), 'Quelvar cannot open "x.csv". Supported: .quelvar-map.json, .excalidraw, .drawio, .mmd.'],
  ])("refuses a file %s with the reason", async (_, file, message) => {
    await expect(openMapFromFile(file)).rejects.toThrow(message);
  });

  it("names the format and counts in the singular and plural", async () => {
    const map = { version: 1, name: "Pair", nodes: [{ id: "a", type: "client", label: "A", x: 0, y: 0 }, { id: "b", type: "service", label: "B", x: 0, y: 100 }], edges: [{ id: "e1", from: "a", to: "b", protocol: "http" }], groups: [] };
    const opened = await openMapFromFile(fileOf("pair.quelvar-map.json", JSON.stringify(map)));
    expect(opened.message).toBe("Opened pair.quelvar-map.json (Quelvar map (JSON)): 2 nodes, 1 connection.");
    expect(opened.map.name).toBe("Pair");
  });
});
