// The 3D scene of the viewer: one WebGL renderer, the bed, and the preview drawn by the view mode
// (paths, a ghost of the upcoming layers, the printed solid or the loaded model). Every geometry
// and material is disposed when the drawing changes and when the view closes.
import { useEffect, useRef, useState } from "react";
import {
  AmbientLight,
  BufferAttribute,
  BufferGeometry,
  Color,
  DirectionalLight,
  Float32BufferAttribute,
  GridHelper,
  Group,
  LineBasicMaterial,
  LineSegments,
  Mesh,
  MeshStandardMaterial,
  PerspectiveCamera,
  Scene,
  WebGLRenderer,
  type Object3D,
} from "three";
import type { GcodePreview } from "../../gen/movrane/printers/v1/printers_pb.js";
import type { MachineGeometry } from "../machines";
import type { MeshBuffers } from "./model";
import { sceneFrame, sceneSize, toScene, type SceneFrame } from "./scene";
import { buildPrintedSolid, type SolidScope } from "./solid";
import { previewTexts } from "./strings";

export type ViewMode = "path" | "model" | "ghost" | "solid";

export const lineColours: Record<string, string> = {
  outer_wall: "#f97316",
  inner_wall: "#facc15",
  bridge: "#38bdf8",
  top_solid_infill: "#ef4444",
  solid_infill: "#a855f7",
  infill: "#22c55e",
  support_interface: "#14b8a6",
  support: "#64748b",
  skirt: "#94a3b8",
  travel: "#cbd5e1",
  retract: "#f43f5e",
  unknown: "#e5e7eb",
};
const currentColour = "#ffffff";
const ghostColour = "#6b7280";

export interface SceneInput {
  preview: GcodePreview | null;
  meshes: readonly MeshBuffers[] | null;
  mode: ViewMode;
  scope: SolidScope;
  /** 1 … layer count, in Z order. */
  layer: number;
  geometry: MachineGeometry;
}

function dispose(root: Object3D): void {
  root.traverse((node) => {
    const drawable = node as Partial<Mesh>;
    drawable.geometry?.dispose();
    const material = drawable.material;
    if (Array.isArray(material)) material.forEach((m) => m.dispose());
    else material?.dispose();
  });
}

/** Segments of the layers as coloured lines; `colour` picks each layer's colour (null: by type). */
function paths(preview: GcodePreview, frame: SceneFrame, layers: number[], colour: (n: number) => string | null, opacity = 1): LineSegments {
  const positions: number[] = [];
  const colours: number[] = [];
  const c = new Color();
  for (const n of layers) {
    const layer = preview.layers[n - 1];
    const fixed = colour(n);
    for (const s of layer.segments) {
      positions.push(...toScene(frame, s.x1, s.y1, s.z1), ...toScene(frame, s.x2, s.y2, s.z2));
      c.set(fixed ?? lineColours[s.lineType] ?? lineColours.unknown);
      colours.push(c.r, c.g, c.b, c.r, c.g, c.b);
    }
  }
  const geometry = new BufferGeometry();
  geometry.setAttribute("position", new Float32BufferAttribute(positions, 3));
  geometry.setAttribute("color", new Float32BufferAttribute(colours, 3));
  return new LineSegments(geometry, new LineBasicMaterial({ vertexColors: true, transparent: opacity < 1, opacity }));
}

function meshOf(positions: Float32Array, indices: Uint32Array, colour: string, normals?: Float32Array): Mesh {
  const geometry = new BufferGeometry();
  geometry.setAttribute("position", new BufferAttribute(positions, 3));
  geometry.setIndex(new BufferAttribute(indices, 1));
  if (normals) geometry.setAttribute("normal", new BufferAttribute(normals, 3));
  else geometry.computeVertexNormals();
  return new Mesh(geometry, new MeshStandardMaterial({ color: colour, roughness: 0.6, metalness: 0.05 }));
}

function range(from: number, to: number): number[] {
  return Array.from({ length: Math.max(0, to - from + 1) }, (_, i) => from + i);
}

/** What the input draws, in a group of its own. */
export function drawing({ preview, meshes, mode, scope, layer, geometry }: SceneInput): Group {
  const group = new Group();
  const frame = sceneFrame(geometry, preview?.bounds);
  if (mode === "model") {
    for (const mesh of meshes ?? []) {
      // Models are placed on the bed in millimetres, like a print.
      const placed = new Float32Array(mesh.positions.length);
      for (let i = 0; i < placed.length; i += 3) {
        const [x, y, z] = toScene(frame, mesh.positions[i], mesh.positions[i + 1], mesh.positions[i + 2]);
        placed[i] = x;
        placed[i + 1] = y;
        placed[i + 2] = z;
      }
      group.add(meshOf(placed, mesh.indices, "#60a5fa"));
    }
    return group;
  }
  if (!preview || preview.layers.length === 0) return group;
  const count = preview.layers.length;
  const current = Math.min(Math.max(1, layer), count);
  if (mode === "solid") {
    const solid = buildPrintedSolid(preview, current, scope, geometry);
    group.add(meshOf(solid.solid.positions, solid.solid.indices, "#94a3b8"));
    group.add(meshOf(solid.current.positions, solid.current.indices, "#f97316"));
    return group;
  }
  group.add(paths(preview, frame, range(1, current - 1), () => null));
  group.add(paths(preview, frame, [current], () => currentColour));
  if (mode === "ghost") group.add(paths(preview, frame, range(current + 1, count), () => ghostColour, 0.25));
  return group;
}

export function SceneView(input: SceneInput) {
  const host = useRef<HTMLDivElement>(null);
  const three = useRef<{ renderer: WebGLRenderer; scene: Scene; camera: PerspectiveCamera; content: Group | null } | null>(null);
  const [noWebgl, setNoWebgl] = useState(false);
  const angle = useRef({ yaw: 0.7, pitch: 0.6, distance: sceneSize * 1.5 });

  const render = () => {
    const t = three.current;
    if (!t) return;
    const { yaw, pitch, distance } = angle.current;
    t.camera.position.set(Math.sin(yaw) * Math.cos(pitch) * distance, Math.sin(pitch) * distance, Math.cos(yaw) * Math.cos(pitch) * distance);
    t.camera.lookAt(0, 0, 0);
    t.renderer.render(t.scene, t.camera);
  };

  useEffect(() => {
    const element = host.current;
    if (!element) return;
    let renderer: WebGLRenderer;
    try {
      renderer = new WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
    } catch {
      setNoWebgl(true);
      return;
    }
    renderer.setPixelRatio(Math.min(2, window.devicePixelRatio || 1));
    element.appendChild(renderer.domElement);
    const scene = new Scene();
    scene.background = new Color("#111827");
    scene.add(new AmbientLight(0xffffff, 0.7));
    const light = new DirectionalLight(0xffffff, 1.2);
    light.position.set(5, 10, 7);
    scene.add(light);
    const camera = new PerspectiveCamera(45, 1, 0.01, 200);
    three.current = { renderer, scene, camera, content: null };
    const resize = () => {
      const width = element.clientWidth || 640;
      const height = element.clientHeight || 420;
      renderer.setSize(width, height, false);
      camera.aspect = width / height;
      camera.updateProjectionMatrix();
      render();
    };
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(resize);
    observer?.observe(element);
    resize();
    return () => {
      observer?.disconnect();
      dispose(scene);
      renderer.dispose();
      renderer.domElement.remove();
      three.current = null;
    };
  }, []);

  const { preview, meshes, mode, scope, layer, geometry } = input;
  useEffect(() => {
    const t = three.current;
    if (!t) return;
    if (t.content) {
      t.scene.remove(t.content);
      dispose(t.content);
    }
    const content = drawing({ preview, meshes, mode, scope, layer, geometry });
    const frame = sceneFrame(geometry, preview?.bounds);
    const bedWidth = (frame.bed.maxX - frame.bed.minX) * frame.scale;
    const grid = new GridHelper(bedWidth, 10, "#475569", "#334155");
    const [cx, , cz] = toScene(frame, (frame.bed.minX + frame.bed.maxX) / 2, (frame.bed.minY + frame.bed.maxY) / 2, 0);
    grid.position.set(cx, 0, cz);
    content.add(grid);
    t.scene.add(content);
    t.content = content;
    render();
  }, [preview, meshes, mode, scope, layer, geometry]);

  const drag = useRef<{ x: number; y: number } | null>(null);
  if (noWebgl) return <p className="printers-muted printers-scene-note">{previewTexts.noWebgl}</p>;
  return (
    <div
      ref={host}
      className="printers-scene"
      data-mode={mode}
      onPointerDown={(e) => (drag.current = { x: e.clientX, y: e.clientY })}
      onPointerUp={() => (drag.current = null)}
      onPointerLeave={() => (drag.current = null)}
      onPointerMove={(e) => {
        if (!drag.current) return;
        angle.current.yaw -= (e.clientX - drag.current.x) * 0.01;
        angle.current.pitch = Math.min(1.5, Math.max(0.05, angle.current.pitch + (e.clientY - drag.current.y) * 0.01));
        drag.current = { x: e.clientX, y: e.clientY };
        render();
      }}
      onWheel={(e) => {
        angle.current.distance = Math.min(sceneSize * 4, Math.max(sceneSize * 0.3, angle.current.distance * (e.deltaY > 0 ? 1.1 : 0.9)));
        render();
      }}
    />
  );
}
