// STL and 3MF models as mesh buffers for the viewer: world-space positions, normals and 32-bit
// indices per mesh, thinned above 140,000 triangles. Runs in the model worker; pure otherwise.
import { BufferAttribute, BufferGeometry } from "three";
import { STLLoader } from "three/examples/jsm/loaders/STLLoader.js";
import { ThreeMFLoader } from "three/examples/jsm/loaders/3MFLoader.js";
import { unzipSync } from "fflate";
import { readXml, type XmlElement } from "../../requests/model/xml";
import { previewTexts } from "./strings";

export const maxRenderedTriangles = 140_000;

export type ModelFormat = "stl" | "3mf";

export interface MeshBuffers {
  positions: Float32Array;
  normals: Float32Array;
  indices: Uint32Array;
  renderedTriangles: number;
  sourceTriangles: number;
}

/** Every k-th triangle, k = ceil(triangles / 140,000), so at most 140,000 are drawn. */
export function thinTriangles(indices: ArrayLike<number>, limit = maxRenderedTriangles): Uint32Array {
  const triangles = Math.floor(indices.length / 3);
  const step = triangles > limit ? Math.ceil(triangles / limit) : 1;
  const kept = new Uint32Array(Math.ceil(triangles / step) * 3);
  let out = 0;
  for (let t = 0; t < triangles; t += step) {
    kept[out++] = indices[t * 3];
    kept[out++] = indices[t * 3 + 1];
    kept[out++] = indices[t * 3 + 2];
  }
  return kept;
}

/** Positions (world space) and triangle indices into them, as one mesh's buffers with normals. */
export function meshBuffers(positions: Float32Array, indices: Uint32Array): MeshBuffers {
  const sourceTriangles = Math.floor(indices.length / 3);
  const kept = thinTriangles(indices);
  const geometry = new BufferGeometry();
  geometry.setAttribute("position", new BufferAttribute(positions, 3));
  geometry.setIndex(new BufferAttribute(kept, 1));
  geometry.computeVertexNormals();
  const normals = geometry.getAttribute("normal").array as Float32Array;
  geometry.dispose();
  return { positions, normals, indices: kept, renderedTriangles: kept.length / 3, sourceTriangles };
}

export function parseStl(bytes: ArrayBuffer, onProgress: (message: string) => void = () => {}): MeshBuffers[] {
  onProgress(previewTexts.readingStl);
  const geometry = new STLLoader().parse(bytes);
  onProgress(previewTexts.stlNormals);
  // meshBuffers computes the normals, over the triangles that are kept.
  const positions = geometry.getAttribute("position").array as Float32Array;
  geometry.dispose();
  // The loader gives three vertices per triangle, in order.
  const indices = new Uint32Array(positions.length / 3);
  for (let i = 0; i < indices.length; i += 1) indices[i] = i;
  onProgress(previewTexts.extracting);
  return [meshBuffers(positions, indices)];
}

/** A 3MF transform: 12 numbers, three per column of the 3 × 3 part and the translation last. */
export type Transform = readonly number[];
export const identity: Transform = [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0];

function readTransform(text: string | undefined): Transform {
  if (text === undefined) return identity;
  const numbers = text.trim().split(/\s+/).map(Number);
  return numbers.length === 12 && numbers.every(Number.isFinite) ? numbers : identity;
}

/** The point (row vector) through `t`: x' = x·m00 + y·m10 + z·m20 + m30, and so on. */
export function applyTransform(t: Transform, x: number, y: number, z: number): [number, number, number] {
  return [x * t[0] + y * t[3] + z * t[6] + t[9], x * t[1] + y * t[4] + z * t[7] + t[10], x * t[2] + y * t[5] + z * t[8] + t[11]];
}

/** `inner` first, then `outer`. */
export function composeTransforms(inner: Transform, outer: Transform): Transform {
  const row = (i: number) => applyTransform(outer, inner[i], inner[i + 1], inner[i + 2]);
  const origin = applyTransform(outer, 0, 0, 0);
  const r0 = row(0).map((v, k) => v - origin[k]);
  const r1 = row(3).map((v, k) => v - origin[k]);
  const r2 = row(6).map((v, k) => v - origin[k]);
  return [...r0, ...r1, ...r2, ...applyTransform(outer, inner[9], inner[10], inner[11])];
}

interface RawMesh {
  vertices: number[];
  triangles: number[];
}

function childrenNamed(element: XmlElement, local: string): XmlElement[] {
  return element.children.filter((c) => c.local === local);
}

function attribute(element: XmlElement, local: string): string | undefined {
  for (const [name, value] of Object.entries(element.attributes)) {
    if (name === local || name.endsWith(`:${local}`)) return value;
  }
  return undefined;
}

function readMesh(mesh: XmlElement): RawMesh {
  const vertices: number[] = [];
  const triangles: number[] = [];
  for (const list of childrenNamed(mesh, "vertices")) {
    for (const v of childrenNamed(list, "vertex")) vertices.push(Number(v.attributes.x), Number(v.attributes.y), Number(v.attributes.z));
  }
  for (const list of childrenNamed(mesh, "triangles")) {
    for (const t of childrenNamed(list, "triangle")) triangles.push(Number(t.attributes.v1), Number(t.attributes.v2), Number(t.attributes.v3));
  }
  return { vertices, triangles };
}

interface ModelObject {
  mesh?: RawMesh;
  components: { objectId: string; path?: string; transform: Transform }[];
}

interface ModelPart {
  objects: Map<string, ModelObject>;
  items: { objectId: string; transform: Transform }[];
}

function readPart(text: string): ModelPart {
  const root = readXml(text);
  const objects = new Map<string, ModelObject>();
  for (const resources of childrenNamed(root, "resources")) {
    for (const object of childrenNamed(resources, "object")) {
      const mesh = childrenNamed(object, "mesh")[0];
      const components = childrenNamed(object, "components").flatMap((list) =>
        childrenNamed(list, "component").map((c) => ({
          objectId: c.attributes.objectid ?? "",
          path: attribute(c, "path"),
          transform: readTransform(c.attributes.transform),
        })),
      );
      objects.set(object.attributes.id ?? "", { mesh: mesh ? readMesh(mesh) : undefined, components });
    }
  }
  const items = childrenNamed(root, "build").flatMap((build) =>
    childrenNamed(build, "item").map((item) => ({ objectId: item.attributes.objectid ?? "", transform: readTransform(item.attributes.transform) })),
  );
  return { objects, items };
}

const partName = (path: string) => path.replace(/^\/+/, "");

/** The root model: the first relationship to a ".model" part, else "3D/3dmodel.model", else the first model. */
export function rootModelName(files: Record<string, Uint8Array>, text: (bytes: Uint8Array) => string): string | undefined {
  const rels = files["_rels/.rels"];
  if (rels) {
    try {
      const root = readXml(text(rels));
      for (const rel of childrenNamed(root, "Relationship")) {
        const target = rel.attributes.Target ?? "";
        if (target.endsWith(".model") && files[partName(target)]) return partName(target);
      }
    } catch {
      // An unreadable relationship list leaves the conventional names.
    }
  }
  if (files["3D/3dmodel.model"]) return "3D/3dmodel.model";
  return Object.keys(files).find((name) => name.endsWith(".model"));
}

function placed(mesh: RawMesh, transform: Transform): { positions: Float32Array; indices: Uint32Array } {
  const positions = new Float32Array(mesh.vertices.length);
  for (let i = 0; i < mesh.vertices.length; i += 3) {
    const [x, y, z] = applyTransform(transform, mesh.vertices[i], mesh.vertices[i + 1], mesh.vertices[i + 2]);
    positions[i] = x;
    positions[i + 1] = y;
    positions[i + 2] = z;
  }
  const count = mesh.vertices.length / 3;
  const valid = mesh.triangles.every((v) => Number.isInteger(v) && v >= 0 && v < count);
  return { positions, indices: valid ? Uint32Array.from(mesh.triangles) : new Uint32Array() };
}

/** Meshes read by pattern from the raw text: the last fallback for parts the reader found no object in. */
function meshesByPattern(text: string): RawMesh[] {
  const meshes: RawMesh[] = [];
  for (const match of text.matchAll(/<(?:\w+:)?mesh\b[\s\S]*?<\/(?:\w+:)?mesh>/g)) {
    const body = match[0];
    const number = (tag: string, name: string) => Number(new RegExp(`\\b${name}\\s*=\\s*"([^"]*)"`).exec(tag)?.[1]);
    const vertices = [...body.matchAll(/<(?:\w+:)?vertex\b[^>]*>/g)].flatMap((m) => [number(m[0], "x"), number(m[0], "y"), number(m[0], "z")]);
    const triangles = [...body.matchAll(/<(?:\w+:)?triangle\b[^>]*>/g)].flatMap((m) => [number(m[0], "v1"), number(m[0], "v2"), number(m[0], "v3")]);
    meshes.push({ vertices, triangles });
  }
  return meshes;
}

/** Unzips only the model parts and the relationship list: thumbnails and textures stay packed. */
export function unzip3mf(bytes: Uint8Array): Record<string, Uint8Array> {
  return unzipSync(bytes, { filter: (file) => file.name.endsWith(".model") || file.name === "_rels/.rels" });
}

export function parse3mf(bytes: ArrayBuffer, onProgress: (message: string) => void = () => {}): MeshBuffers[] {
  onProgress(previewTexts.reading3mfStructure);
  const files = unzip3mf(new Uint8Array(bytes));
  const decoder = new TextDecoder("utf-8");
  const text = (data: Uint8Array) => decoder.decode(data);
  let meshes: { positions: Float32Array; indices: Uint32Array }[];
  try {
    meshes = readModelMeshes(files, text, onProgress);
  } catch (readerError) {
    meshes = stockLoaderMeshes(bytes, readerError);
  }
  onProgress(previewTexts.extracting);
  return meshes.filter((m) => m.indices.length > 0).map((m) => meshBuffers(m.positions, m.indices));
}

function readModelMeshes(files: Record<string, Uint8Array>, text: (data: Uint8Array) => string, onProgress: (message: string) => void) {
  const names = Object.keys(files).filter((name) => name.endsWith(".model"));
  if (names.length === 0) throw new Error(previewTexts.no3mfMeshes);
  const texts = new Map(names.map((name) => [name, text(files[name])]));
  onProgress(previewTexts.reading3mfMeshes);
  const parts = new Map(names.map((name) => [name, readPart(texts.get(name)!)]));
  const found: { positions: Float32Array; indices: Uint32Array }[] = [];

  const visit = (partName: string, objectId: string, transform: Transform, visiting: Set<string>) => {
    const key = `${partName}#${objectId}`;
    if (visiting.has(key)) return; // A cycle adds nothing.
    const object = parts.get(partName)?.objects.get(objectId);
    if (!object) return;
    if (object.mesh) found.push(placed(object.mesh, transform));
    const inner = new Set(visiting).add(key);
    for (const component of object.components) {
      const target = component.path !== undefined ? component.path.replace(/^\/+/, "") : partName;
      visit(target, component.objectId, composeTransforms(component.transform, transform), inner);
    }
  };

  const rootName = rootModelName(files, text);
  const root = rootName ? parts.get(rootName) : undefined;
  for (const item of root?.items ?? []) visit(rootName!, item.objectId, item.transform, new Set());
  if (found.length === 0) {
    for (const part of parts.values()) for (const object of part.objects.values()) if (object.mesh) found.push(placed(object.mesh, identity));
  }
  if (found.length === 0) {
    for (const name of names) for (const mesh of meshesByPattern(texts.get(name)!)) found.push(placed(mesh, identity));
  }
  return found;
}

/** The stock 3MF loader, tried when our reader fails; it needs a DOM parser, which a worker lacks. */
function stockLoaderMeshes(bytes: ArrayBuffer, readerError: unknown): { positions: Float32Array; indices: Uint32Array }[] {
  if (typeof DOMParser === "undefined") throw new Error(previewTexts.no3mfMeshes);
  let group;
  try {
    group = new ThreeMFLoader().parse(bytes);
  } catch {
    throw readerError instanceof Error ? readerError : new Error(String(readerError));
  }
  const meshes: { positions: Float32Array; indices: Uint32Array }[] = [];
  group.updateMatrixWorld(true);
  group.traverse((node) => {
    const mesh = node as unknown as { isMesh?: boolean; geometry: BufferGeometry; matrixWorld: import("three").Matrix4 };
    if (!mesh.isMesh) return;
    const geometry = mesh.geometry.clone().applyMatrix4(mesh.matrixWorld);
    const positions = geometry.getAttribute("position").array as Float32Array;
    const index = geometry.getIndex();
    const indices = index ? Uint32Array.from(index.array) : Uint32Array.from({ length: positions.length / 3 }, (_, i) => i);
    meshes.push({ positions: Float32Array.from(positions), indices });
    geometry.dispose();
  });
  return meshes;
}

export interface MeshBounds {
  min: [number, number, number];
  max: [number, number, number];
}

/** The box around every mesh, or null when there is nothing finite to draw. */
export function meshBounds(meshes: readonly MeshBuffers[]): MeshBounds | null {
  const min: [number, number, number] = [Infinity, Infinity, Infinity];
  const max: [number, number, number] = [-Infinity, -Infinity, -Infinity];
  for (const mesh of meshes) {
    for (let i = 0; i < mesh.positions.length; i += 3) {
      for (let k = 0; k < 3; k += 1) {
        const v = mesh.positions[i + k];
        if (!Number.isFinite(v)) continue;
        if (v < min[k]) min[k] = v;
        if (v > max[k]) max[k] = v;
      }
    }
  }
  return min.every(Number.isFinite) ? { min, max } : null;
}

/** Parses a model file with the worker's messages; an empty result is an error. */
export function parseModel(format: ModelFormat, bytes: ArrayBuffer, onProgress: (message: string) => void = () => {}): MeshBuffers[] {
  const label = format.toUpperCase();
  onProgress(previewTexts.parsingModel(label));
  const meshes = format === "stl" ? parseStl(bytes, onProgress) : parse3mf(bytes, onProgress);
  if (meshes.length === 0 && format === "3mf") throw new Error(previewTexts.no3mfMeshes);
  if (meshBounds(meshes) === null) throw new Error(previewTexts.emptyBounds(label, meshes.length));
  onProgress(previewTexts.preparingMeshes(meshes.length));
  return meshes;
}
