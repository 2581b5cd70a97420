// The map as the canvas draws it: group frames, calls with their pills and the node cards, laid
// out by the picture's own rules so the canvas and the exported picture look alike. Every text is
// a text node.
import { createElement, memo, type ReactNode } from "react";
import { cardLayout, edgeLayout, groupFrames, nodeTypeKeys, svgGeometry, typeIconParts, type MapNode, type NodeType, type ServiceMap } from "../serviceMap";

export type Selection = { kind: "node" | "edge"; id: string } | null;

const camel = (name: string) => name.replace(/-([a-z])/g, (_, letter: string) => letter.toUpperCase());

/** The packaged icon's parts as elements: parsed as XML, never inserted as markup. */
function iconElements(parts: string): ReactNode[] {
  const doc = new DOMParser().parseFromString(`<svg xmlns="http://www.w3.org/2000/svg">${parts}</svg>`, "image/svg+xml");
  return [...doc.documentElement.children].map((element, i) =>
    createElement(element.tagName, { key: i, ...Object.fromEntries([...element.attributes].map((a) => [camel(a.name), a.value])) }),
  );
}

let icons: Record<NodeType, ReactNode[]> | null = null;
function typeIcon(type: NodeType): ReactNode[] {
  icons ??= Object.fromEntries(nodeTypeKeys.map((key) => [key, iconElements(typeIconParts(key))])) as Record<NodeType, ReactNode[]>;
  return icons[type];
}

const g = svgGeometry;

const Card = memo(function Card({ node, selected, pending }: { node: MapNode; selected: boolean; pending: boolean }) {
  const layout = cardLayout(node);
  return (
    <g className="map-node" data-id={node.id} data-selected={selected || undefined}>
      <rect
        className="map-node-card"
        x={node.x}
        y={node.y}
        width={node.width}
        height={node.height}
        rx={g.cardRadius}
        fill={g.card.fill}
        stroke={g.card.border}
        strokeDasharray={layout.dashed ? "5 4" : undefined}
      />
      <rect x={layout.tile.x} y={layout.tile.y} width={g.iconTile.size} height={g.iconTile.size} rx={g.iconTile.radius} fill={layout.tile.colour} />
      <g
        transform={`translate(${layout.icon.x} ${layout.icon.y}) scale(${g.iconTile.icon / 24})`}
        fill="none"
        stroke="#ffffff"
        strokeWidth={2}
        strokeLinecap="round"
        strokeLinejoin="round"
      >
        {typeIcon(node.type)}
      </g>
      {layout.badge && (
        <g className="map-node-badge">
          <rect x={layout.badge.x} y={layout.badge.y} width={layout.badge.width} height={g.badge.height} rx={g.badge.height / 2} fill={layout.badge.colour} />
          <text x={layout.badge.x + layout.badge.width / 2} y={layout.badge.y + 11.5} fontSize={10} fontWeight={600} fill="#ffffff" textAnchor="middle">
            {layout.badge.text}
          </text>
        </g>
      )}
      <text className="map-node-label" x={layout.label.x} y={layout.label.y} fontSize={g.labelSize} fontWeight={700} fill="#101828">
        {layout.label.text}
      </text>
      {layout.lines.map((line, i) => (
        <text key={i} x={line.x} y={line.y} fontSize={g.descriptionSize} fill="#667085">
          {line.text}
        </text>
      ))}
      {(selected || pending) && (
        <rect
          className={pending ? "map-node-pending" : "map-node-selection"}
          x={node.x - 4}
          y={node.y - 4}
          width={node.width + 8}
          height={node.height + 8}
          rx={g.cardRadius + 3}
          fill="none"
        />
      )}
    </g>
  );
});

export function MapDrawing({ map, selection, pending }: { map: ServiceMap; selection: Selection; pending: string | null }) {
  const byId = new Map(map.nodes.map((node) => [node.id, node]));
  const edges = map.edges.flatMap((edge) => {
    const from = byId.get(edge.from);
    const to = byId.get(edge.to);
    return from && to ? [{ edge, layout: edgeLayout(edge, from, to) }] : [];
  });
  return (
    <>
      {groupFrames(map).map(({ group, frame }) => (
        <g key={group.id} className="map-group" data-id={group.id}>
          <rect x={frame.x} y={frame.y} width={frame.width} height={frame.height} rx={12} fill="none" stroke="#98a2b3" strokeDasharray="6 4" />
          <text x={frame.x + 12} y={frame.y + 22} fontSize={12} fontWeight={600} className="map-group-label">
            {group.label}
          </text>
        </g>
      ))}
      {edges.map(({ edge, layout }) => {
        const selected = selection?.kind === "edge" && selection.id === edge.id;
        return (
          <g key={edge.id} className="map-edge" data-id={edge.id} data-selected={selected || undefined}>
            <line
              className="map-edge-line"
              x1={layout.start.x}
              y1={layout.start.y}
              x2={layout.end.x}
              y2={layout.end.y}
              stroke={selected ? undefined : g.edge.stroke}
              strokeWidth={selected ? 2.5 : g.edge.width}
              strokeDasharray={layout.dashed ? g.edge.dash : undefined}
              markerEnd={selected ? "url(#map-arrow-selected)" : "url(#map-arrow)"}
            />
            {/* A wide, invisible line makes the call easy to pick. */}
            <line className="map-edge-hit" x1={layout.start.x} y1={layout.start.y} x2={layout.end.x} y2={layout.end.y} stroke="transparent" strokeWidth={12} />
          </g>
        );
      })}
      {map.nodes.map((node) => (
        <Card key={node.id} node={node} selected={selection?.kind === "node" && selection.id === node.id} pending={pending === node.id} />
      ))}
      {edges.map(({ edge, layout }) =>
        layout.pill ? (
          <g key={edge.id} className="map-pill" data-edge={edge.id}>
            <rect x={layout.pill.x - layout.pill.width / 2} y={layout.pill.y - g.pill.height / 2} width={layout.pill.width} height={g.pill.height} rx={g.pill.height / 2} fill="#ffffff" stroke={g.card.border} />
            <text x={layout.pill.x} y={layout.pill.y + 4} fontSize={g.pill.size} fill="#344054" textAnchor="middle">
              {layout.pill.text}
            </text>
          </g>
        ) : null,
      )}
    </>
  );
}

/** The arrow heads the calls end in. */
export function MapDefs() {
  return (
    <defs>
      <marker id="map-arrow" viewBox="0 0 10 10" refX={9} refY={5} markerWidth={8} markerHeight={8} orient="auto-start-reverse">
        <path d="M0 0L10 5L0 10z" fill={g.edge.stroke} />
      </marker>
      <marker id="map-arrow-selected" viewBox="0 0 10 10" refX={9} refY={5} markerWidth={6} markerHeight={6} orient="auto-start-reverse">
        <path d="M0 0L10 5L0 10z" className="map-arrow-selected" />
      </marker>
    </defs>
  );
}
