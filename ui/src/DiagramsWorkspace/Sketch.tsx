// The small drawings on cards and in the gallery: one sketch per family of kinds, drawn as lines
// in the page's colours, so every kind has a recognisable picture without rendering it.
import type { ReactNode } from "react";

type Family = "flow" | "sequence" | "boxes" | "states" | "map" | "board" | "chart" | "pie" | "plan" | "code";

const familyOf: Readonly<Record<string, Family>> = {
  flowchart: "flow",
  uml_activity: "flow",
  uml_interaction: "flow",
  block: "flow",
  sequence: "sequence",
  uml_sequence: "sequence",
  uml_communication: "sequence",
  uml_timing: "sequence",
  class: "boxes",
  uml_class: "boxes",
  uml_object: "boxes",
  uml_component: "boxes",
  uml_deployment: "boxes",
  uml_package: "boxes",
  uml_composite: "boxes",
  uml_profile: "boxes",
  er: "boxes",
  dbml: "boxes",
  requirement: "boxes",
  state: "states",
  uml_state: "states",
  uml_usecase: "states",
  service_map: "map",
  architecture: "map",
  c4: "map",
  whiteboard: "board",
  mindmap: "board",
  pie: "pie",
  xychart: "chart",
  quadrant: "chart",
  sankey: "chart",
  gantt: "plan",
  timeline: "plan",
  kanban: "plan",
  journey: "plan",
  gitgraph: "plan",
};

const drawings: Readonly<Record<Family, ReactNode>> = {
  flow: (
    <>
      <rect x="6" y="28" width="26" height="16" rx="8" />
      <path d="M32 36h12M60 22l14 14-14 14-14-14z" />
      <path d="M74 36h10M84 18h28v14H84zM84 42h28v14H84zM74 36l10-11M74 36l10 13" />
    </>
  ),
  sequence: (
    <>
      <rect x="10" y="6" width="24" height="12" rx="2" />
      <rect x="48" y="6" width="24" height="12" rx="2" />
      <rect x="86" y="6" width="24" height="12" rx="2" />
      <path d="M22 18v48M60 18v48M98 18v48" strokeDasharray="3 3" />
      <path d="M22 30h38M56 27l4 3-4 3M60 42h38M94 39l4 3-4 3M98 54H22M26 51l-4 3 4 3" />
    </>
  ),
  boxes: (
    <>
      <rect x="8" y="10" width="40" height="34" rx="2" />
      <path d="M8 20h40M8 30h40" />
      <rect x="72" y="28" width="40" height="34" rx="2" />
      <path d="M72 38h40M72 48h40M48 27h12v18h12" />
    </>
  ),
  states: (
    <>
      <circle cx="12" cy="36" r="4" />
      <rect x="26" y="26" width="30" height="20" rx="10" />
      <rect x="76" y="26" width="30" height="20" rx="10" />
      <path d="M16 36h10M56 36h20M72 33l4 3-4 3M91 26c0-14-44-14-44 0" />
    </>
  ),
  map: (
    <>
      <rect x="6" y="28" width="28" height="16" rx="3" />
      <rect x="46" y="10" width="28" height="16" rx="3" />
      <rect x="46" y="46" width="28" height="16" rx="3" />
      <path d="M86 22c0-4 26-4 26 0v16c0 4-26 4-26 0zM86 22c0 4 26 4 26 0" />
      <path d="M34 36l12-18M34 36l12 18M74 18l12 10M74 54l12-20" />
    </>
  ),
  board: (
    <>
      <path d="M10 52c10-30 24-30 30-12s18 16 26-6" />
      <rect x="74" y="12" width="36" height="22" rx="4" />
      <circle cx="92" cy="54" r="10" />
      <path d="M20 16h30M20 24h20" />
    </>
  ),
  chart: (
    <>
      <path d="M10 62h100M10 62V8" />
      <rect x="20" y="40" width="12" height="22" />
      <rect x="40" y="26" width="12" height="36" />
      <rect x="60" y="34" width="12" height="28" />
      <rect x="80" y="16" width="12" height="46" />
    </>
  ),
  pie: (
    <>
      <circle cx="60" cy="36" r="26" />
      <path d="M60 36V10M60 36l22 14" />
    </>
  ),
  plan: (
    <>
      <path d="M10 10v56M10 66h100" />
      <rect x="16" y="14" width="36" height="10" rx="2" />
      <rect x="40" y="30" width="44" height="10" rx="2" />
      <rect x="70" y="46" width="34" height="10" rx="2" />
    </>
  ),
  code: (
    <>
      <path d="M30 20L12 36l18 16M90 20l18 16-18 16M68 14L52 58" />
    </>
  ),
};

export function Sketch({ kind }: { kind: string }) {
  const family = familyOf[kind] ?? "code";
  return (
    <svg className="diagram-sketch" data-family={family} viewBox="0 0 120 72" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round">
      {drawings[family]}
    </svg>
  );
}
