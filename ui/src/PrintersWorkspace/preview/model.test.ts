// Model parsing: binary and ASCII STL, thinning, and a 3MF table (root model, transforms,
// components across parts with or without the production prefix, cycles, fallbacks, failures).
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it, vi } from "vitest";
import { strToU8, zipSync } from "fflate";
import { applyTransform, composeTransforms, meshBounds, parseModel, thinTriangles } from "./model";

const cube = [
  [0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0], [0, 0, 1], [1, 0, 1], [1, 1, 1], [0, 1, 1],
];
const cubeTriangles = [
  [0, 2, 1], [0, 3, 2], [4, 5, 6], [4, 6, 7], [0, 1, 5], [0, 5, 4], [1, 2, 6], [1, 6, 5], [2, 3, 7], [2, 7, 6], [3, 0, 4], [3, 4, 7],
];

function binaryStl(triangles: number[][][]): ArrayBuffer {
  const buffer = new ArrayBuffer(84 + triangles.length * 50);
  const view = new DataView(buffer);
  view.setUint32(80, triangles.length, true);
  triangles.forEach((triangle, t) => {
    triangle.forEach((vertex, v) => vertex.forEach((value, k) => view.setFloat32(84 + t * 50 + 12 + v * 12 + k * 4, value, true)));
  });
  return buffer;
}

const cubeFaces = () => cubeTriangles.map((t) => t.map((i) => cube[i]));

function asciiStl(triangles: number[][][]): ArrayBuffer {
  const body = triangles.map((t) => `facet normal 0 0 0\nouter loop\n${t.map((v) => `vertex ${v.join(" ")}`).join("\n")}\nendloop\nendfacet`).join("\n");
  return new TextEncoder().encode(`solid cube\n${body}\nendsolid cube\n`).buffer as ArrayBuffer;
}

const meshXml = (offset = 0) =>
  `<mesh><vertices>${cube.map(([x, y, z]) => `<vertex x="${x + offset}" y="${y}" z="${z}"/>`).join("")}</vertices><triangles>${cubeTriangles
    .map(([a, b, c]) => `<triangle v1="${a}" v2="${b}" v3="${c}"/>`)
    .join("")}</triangles></mesh>`;

const model = (resources: string, build = "") =>
  `<?xml version="1.0" encoding="UTF-8"?><!-- made for the test --><model unit="millimeter" xmlns="http://schemas.microsoft.com/3dmanufacturing/core/2015/02" xmlns:p="http://schemas.microsoft.com/3dmanufacturing/production/2015/06"><resources>${resources}</resources><build>${build}</build></model>`;

const rels = (target: string) =>
  `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Target="${target}" Id="rel0" Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/></Relationships>`;

function threeMf(files: Record<string, string>): ArrayBuffer {
  const zipped = zipSync(Object.fromEntries(Object.entries(files).map(([name, text]) => [name, strToU8(text)])));
  return zipped.buffer.slice(zipped.byteOffset, zipped.byteOffset + zipped.byteLength) as ArrayBuffer;
}

const xRange = (format: "3mf" | "stl", bytes: ArrayBuffer) => {
  const b = meshBounds(parseModel(format, bytes))!;
  return [b.min[0], b.max[0]];
};

describe("STL", () => {
  it.each([
    ["binary", binaryStl(cubeFaces())],
    ["ASCII", asciiStl(cubeFaces())],
  ])("reads a %s cube with its normals", (_name, bytes) => {
    const progress: string[] = [];
    const [mesh] = parseModel("stl", bytes, (m) => progress.push(m));
    expect([mesh.renderedTriangles, mesh.sourceTriangles]).toEqual([12, 12]);
    expect(meshBounds([mesh])).toEqual({ min: [0, 0, 0], max: [1, 1, 1] });
    expect(mesh.normals.length).toBe(mesh.positions.length);
    expect(Math.hypot(mesh.normals[0], mesh.normals[1], mesh.normals[2])).toBeCloseTo(1, 5);
    expect(progress).toEqual(["Parsing STL model...", "Reading STL mesh...", "Calculating STL normals...", "Extracting mesh buffers...", "Preparing 1 mesh(es) for canvas..."]);
  });

  it.each([["cube20-binary.stl"], ["cube20-ascii.stl"]])("reads the openscad fixture %s", (name) => {
    const bytes = readFileSync(join(process.cwd(), "src/PrintersWorkspace/preview/fixtures", name));
    const [mesh] = parseModel("stl", bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
    expect(mesh.sourceTriangles).toBe(12);
    expect(meshBounds([mesh])).toEqual({ min: [0, 0, 0], max: [20, 20, 20] });
  });

  it("draws 100,000 of 300,000 triangles, every third", () => {
    const triangles = Array.from({ length: 300_000 }, (_, i) => [[i, 0, 0], [i + 1, 0, 0], [i, 1, 0]]);
    const [mesh] = parseModel("stl", binaryStl(triangles));
    expect([mesh.renderedTriangles, mesh.sourceTriangles]).toEqual([100_000, 300_000]);
    expect(Array.from(mesh.indices.slice(0, 6))).toEqual([0, 1, 2, 9, 10, 11]);
  });

  it("thins to ceil(n / 140,000)", () => {
    expect(thinTriangles(new Uint32Array(140_000 * 3)).length / 3).toBe(140_000);
    expect(thinTriangles(new Uint32Array(140_001 * 3)).length / 3).toBe(70_001);
  });

  it("a truncated binary file fails with the loader's own error", () => {
    const bytes = binaryStl(cubeFaces()).slice(0, 200);
    expect(() => parseModel("stl", bytes)).toThrow();
  });
});

describe("3MF transforms", () => {
  it("apply as row vectors with the translation last, inner before outer", () => {
    const move = [1, 0, 0, 0, 1, 0, 0, 0, 1, 40, 0, 0];
    const turn = [0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0]; // a quarter turn about Z
    expect(applyTransform(move, 1, 2, 3)).toEqual([41, 2, 3]);
    expect(applyTransform(turn, 1, 0, 0)).toEqual([0, 1, 0]);
    expect(applyTransform(composeTransforms(move, turn), 1, 0, 0)).toEqual([0, 41, 0]);
    expect(applyTransform(composeTransforms(turn, move), 1, 0, 0)).toEqual([40, 1, 0]);
  });
});

describe("3MF", () => {
  const componentIn = (attribute: string) =>
    threeMf({
      "_rels/.rels": rels("/3D/3dmodel.model"),
      "3D/3dmodel.model": model(`<object id="2" type="model"><components><component ${attribute}="/3D/Objects/part.model" objectid="1" transform="1 0 0 0 1 0 0 0 1 40 0 0"/></components></object>`, '<item objectid="2"/>'),
      "3D/Objects/part.model": model(`<object id="1" type="model">${meshXml()}</object>`),
      "Metadata/thumbnail.png": "not a picture",
    });

  it.each([["path"], ["p:path"]])("moves a component of another part by its transform (%s)", (attribute) => {
    expect(xRange("3mf", componentIn(attribute))).toEqual([40, 41]);
  });

  it.each([
    [
      "the relationship's target is the root, with the item's transform",
      { "_rels/.rels": rels("/3D/main.model"), "3D/main.model": model(`<object id="1">${meshXml()}</object>`, '<item objectid="1" transform="1 0 0 0 1 0 0 0 1 5 0 0"/>'), "3D/other.model": model(`<object id="1">${meshXml(100)}</object>`, '<item objectid="1"/>') },
      [5, 6],
    ],
    [
      "without relationships, 3D/3dmodel.model is the root",
      { "3D/3dmodel.model": model(`<object id="1">${meshXml(2)}</object>`, '<item objectid="1"/>'), "3D/a.model": model(`<object id="1">${meshXml(100)}</object>`, '<item objectid="1"/>') },
      [2, 3],
    ],
    [
      "a component cycle adds nothing; every object with a mesh is the fallback",
      {
        "3D/3dmodel.model": model('<object id="1"><components><component objectid="2"/></components></object><object id="2"><components><component objectid="1"/></components></object><object id="3">' + meshXml(7) + "</object>", '<item objectid="1"/>'),
      },
      [7, 8],
    ],
    [
      "without a build every mesh of every part is shown",
      { "3D/3dmodel.model": model(`<object id="1">${meshXml(3)}</object>`), "3D/b.model": model(`<object id="9">${meshXml(10)}</object>`) },
      [3, 11],
    ],
    [
      "meshes outside any object are read by pattern",
      { "3D/3dmodel.model": `<model><extra>${meshXml(20)}</extra></model>` },
      [20, 21],
    ],
  ])("%s", (_name, files, range) => {
    expect(xRange("3mf", threeMf(files as Record<string, string>))).toEqual(range);
  });

  it("reports the worker's progress lines", () => {
    const progress: string[] = [];
    parseModel("3mf", componentIn("path"), (m) => progress.push(m));
    expect(progress).toEqual(["Parsing 3MF model...", "Reading 3MF project structure...", "Reading 3MF mesh objects...", "Extracting mesh buffers...", "Preparing 1 mesh(es) for canvas..."]);
  });

  it("fails on a file that is not a ZIP, and without meshes", () => {
    expect(() => parseModel("3mf", new TextEncoder().encode("plain text").buffer as ArrayBuffer)).toThrow();
    expect(() => parseModel("3mf", threeMf({ "3D/3dmodel.model": model("") }))).toThrow(
      "3MF parser could not find mesh objects in this file. Try exporting STL or a mesh-only 3MF from the slicer.",
    );
  });

  it("an unreadable model falls to the stock loader, and without a DOM parser to the fixed text", () => {
    const broken = threeMf({ "3D/3dmodel.model": "<model><resources><object id='1'>" });
    expect(() => parseModel("3mf", broken)).toThrow(/Unclosed <object>|Unclosed/);
    vi.stubGlobal("DOMParser", undefined);
    try {
      expect(() => parseModel("3mf", broken)).toThrow("3MF parser could not find mesh objects in this file.");
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("an empty STL reports empty bounds", () => {
    expect(() => parseModel("stl", binaryStl([]))).toThrow("STL parsed 1 mesh(es), but canvas bounds are empty.");
  });
});
