// The map as a picture: cards with type icons, dashed group frames, straight calls with their
// protocol pills. Texts are cut by an estimate, never measured, so Node and every page agree.
// The geometry constants are the canvas's too.
import { Archive, Database, Globe, Inbox, MemoryStick, MonitorSmartphone, Server } from "lucide-static";
import { catalogueEntry, fullCloudName } from "../catalogue";
import { cloudProviders, nodeTypes, type CloudProvider, type MapNode, type NodeType, type ServiceMap } from "../model";
import { groupMembers, protocolLabel } from "../naming";
import { borderPoint, boundsOf, centreOf, frameAround, type Box } from "./geometry";
import { escapeXml } from "./xml";

export const svgGeometry = {
  padding: 48,
  groupRoom: { left: 24, top: 36, right: 24, bottom: 24 },
  cardRadius: 10,
  iconTile: { inset: 12, size: 28, radius: 6, icon: 16 },
  textLeft: 50,
  textRight: 12,
  labelBaseline: 26,
  labelSize: 13,
  descriptionSize: 12,
  descriptionLineHeight: 15,
  /** Units per character of the label estimate, and of the smaller texts. */
  labelCharWidth: 7.5,
  smallCharWidth: 6.5,
  /** Nodes lower than this show one description line, others two. */
  twoLineHeight: 60,
  badge: { height: 16, inset: 8, padding: 6 },
  pill: { height: 18, padding: 8, size: 11 },
  edge: { stroke: "#667085", width: 1.5, dash: "6 4" },
  card: { fill: "#ffffff", border: "#d0d5dd" },
  font: "Inter, Helvetica, Arial, sans-serif",
};

/** The providers' short names on the badge of a cloud node. */
export const providerBadges: Readonly<Record<CloudProvider, string>> = {
  aws: "AWS",
  azure: "Azure",
  gcp: "GCP",
  alibaba: "Alibaba",
  kubernetes: "K8s",
};

const typeIcons: Readonly<Record<NodeType, string>> = {
  client: MonitorSmartphone,
  service: Server,
  database: Database,
  queue: Inbox,
  cache: MemoryStick,
  storage: Archive,
  external: Globe,
};

/** The drawing parts of a packaged icon, without its own svg element. */
function iconParts(icon: string): string {
  return icon
    .replace(/^[\s\S]*?<svg[^>]*>/, "")
    .replace(/<\/svg>\s*$/, "")
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "")
    .join("");
}

const n = (value: number) => String(Math.round(value * 100) / 100);

/** The text cut to the number of characters that fit, with "…" when cut. */
export function cutToFit(text: string, width: number, charWidth: number): string {
  const fits = Math.max(1, Math.floor(width / charWidth));
  return text.length <= fits ? text : `${text.slice(0, Math.max(0, fits - 1))}…`;
}

/** Words wrapped into at most `count` lines that fit, the last one cut. */
function wrap(text: string, width: number, count: number): string[] {
  const fits = Math.max(1, Math.floor(width / svgGeometry.smallCharWidth));
  const lines: string[] = [];
  let current = "";
  const words = text.split(/\s+/).filter((word) => word !== "");
  for (let i = 0; i < words.length; i += 1) {
    const next = current === "" ? words[i] : `${current} ${words[i]}`;
    if (next.length <= fits || current === "") {
      current = next;
      continue;
    }
    lines.push(current);
    current = words[i];
    if (lines.length === count) {
      current = "";
      lines[count - 1] = cutToFit(`${lines[count - 1]} ${words.slice(i).join(" ")}`, width, svgGeometry.smallCharWidth);
      break;
    }
  }
  if (current !== "" && lines.length < count) lines.push(current);
  return lines.map((line) => cutToFit(line, width, svgGeometry.smallCharWidth));
}

function card(node: MapNode): string {
  const g = svgGeometry;
  const parts: string[] = [];
  const dashed = node.type === "external" ? ` stroke-dasharray="5 4"` : "";
  parts.push(
    `<rect x="${n(node.x)}" y="${n(node.y)}" width="${n(node.width)}" height="${n(node.height)}" rx="${g.cardRadius}" fill="${g.card.fill}" stroke="${g.card.border}"${dashed} filter="url(#shadow)"/>`,
  );
  const tileX = node.x + g.iconTile.inset;
  const tileY = node.y + g.iconTile.inset;
  parts.push(`<rect x="${n(tileX)}" y="${n(tileY)}" width="${g.iconTile.size}" height="${g.iconTile.size}" rx="${g.iconTile.radius}" fill="${nodeTypes[node.type].colour}"/>`);
  const iconAt = (g.iconTile.size - g.iconTile.icon) / 2;
  parts.push(
    `<g transform="translate(${n(tileX + iconAt)} ${n(tileY + iconAt)}) scale(${g.iconTile.icon / 24})" fill="none" stroke="#ffffff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">${iconParts(typeIcons[node.type])}</g>`,
  );
  const entry = node.cloud === undefined ? undefined : catalogueEntry(node.cloud.provider, node.cloud.service);
  let right = node.x + node.width - g.textRight;
  if (entry !== undefined) {
    const badgeText = providerBadges[entry.provider];
    const badgeWidth = badgeText.length * g.smallCharWidth + 2 * g.badge.padding;
    const badgeX = node.x + node.width - g.badge.inset - badgeWidth;
    const badgeY = node.y + g.badge.inset;
    parts.push(
      `<rect x="${n(badgeX)}" y="${n(badgeY)}" width="${n(badgeWidth)}" height="${g.badge.height}" rx="${g.badge.height / 2}" fill="${cloudProviders[entry.provider].colour}"/>`,
      `<text x="${n(badgeX + badgeWidth / 2)}" y="${n(badgeY + 11.5)}" font-size="10" font-weight="600" fill="#ffffff" text-anchor="middle">${escapeXml(badgeText)}</text>`,
    );
    right = badgeX - 6;
  }
  const left = node.x + g.textLeft;
  const labelWidth = Math.max(g.labelCharWidth, right - left);
  parts.push(
    `<text x="${n(left)}" y="${n(node.y + g.labelBaseline)}" font-size="${g.labelSize}" font-weight="700" fill="#101828">${escapeXml(cutToFit(node.label, labelWidth, g.labelCharWidth))}</text>`,
  );
  const description = node.description ?? fullCloudName(node);
  const lineCount = node.height < g.twoLineHeight ? 1 : 2;
  const descriptionWidth = node.x + node.width - g.textRight - left;
  wrap(description, descriptionWidth, lineCount).forEach((line, i) => {
    parts.push(
      `<text x="${n(left)}" y="${n(node.y + g.labelBaseline + g.descriptionLineHeight * (i + 1))}" font-size="${g.descriptionSize}" fill="#667085">${escapeXml(line)}</text>`,
    );
  });
  return `<g class="node" data-id="${escapeXml(node.id)}">${parts.join("")}</g>`;
}

export function exportSvg(map: ServiceMap): string {
  const g = svgGeometry;
  const box: Box =
    map.nodes.length === 0
      ? { x: 0, y: 0, width: 2 * g.padding, height: 2 * g.padding }
      : (() => {
          const bounds = boundsOf(map.nodes);
          return { x: bounds.x - g.padding, y: bounds.y - g.padding, width: bounds.width + 2 * g.padding, height: bounds.height + 2 * g.padding };
        })();
  const out: string[] = [
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${n(box.x)} ${n(box.y)} ${n(box.width)} ${n(box.height)}" width="${n(box.width)}" height="${n(box.height)}" font-family="${escapeXml(g.font)}">`,
    `<title>${escapeXml(map.name)}</title>`,
    "<defs>",
    `<marker id="arrow" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="8" markerHeight="8" orient="auto-start-reverse"><path d="M0 0L10 5L0 10z" fill="${g.edge.stroke}"/></marker>`,
    `<filter id="shadow" x="-10%" y="-10%" width="120%" height="130%"><feDropShadow dx="0" dy="1" stdDeviation="1.5" flood-color="#101828" flood-opacity="0.1"/></filter>`,
    "</defs>",
    `<rect x="${n(box.x)}" y="${n(box.y)}" width="${n(box.width)}" height="${n(box.height)}" fill="#ffffff"/>`,
  ];
  for (const { group, nodes } of groupMembers(map)) {
    if (nodes.length === 0) continue;
    const frame = frameAround(nodes, g.groupRoom);
    out.push(
      `<g class="group"><rect x="${n(frame.x)}" y="${n(frame.y)}" width="${n(frame.width)}" height="${n(frame.height)}" rx="12" fill="none" stroke="#98a2b3" stroke-dasharray="6 4"/>`,
      `<text x="${n(frame.x + 12)}" y="${n(frame.y + 22)}" font-size="12" font-weight="600" fill="#475467">${escapeXml(group.label)}</text></g>`,
    );
  }
  const nodesById = new Map(map.nodes.map((node) => [node.id, node]));
  const pills: string[] = [];
  for (const edge of map.edges) {
    const from = nodesById.get(edge.from);
    const to = nodesById.get(edge.to);
    if (from === undefined || to === undefined) continue;
    const start = borderPoint(from, centreOf(to));
    const end = borderPoint(to, centreOf(from));
    const dash = edge.async === true ? ` stroke-dasharray="${g.edge.dash}"` : "";
    out.push(
      `<line class="edge" x1="${n(start.x)}" y1="${n(start.y)}" x2="${n(end.x)}" y2="${n(end.y)}" stroke="${g.edge.stroke}" stroke-width="${g.edge.width}"${dash} marker-end="url(#arrow)"/>`,
    );
    const text = protocolLabel(edge);
    if (text === "") continue;
    const width = text.length * g.smallCharWidth + 2 * g.pill.padding;
    const x = (start.x + end.x) / 2;
    const y = (start.y + end.y) / 2;
    pills.push(
      `<g class="pill"><rect x="${n(x - width / 2)}" y="${n(y - g.pill.height / 2)}" width="${n(width)}" height="${g.pill.height}" rx="${g.pill.height / 2}" fill="#ffffff" stroke="${g.card.border}"/>`,
      `<text x="${n(x)}" y="${n(y + 4)}" font-size="${g.pill.size}" fill="#344054" text-anchor="middle">${escapeXml(text)}</text></g>`,
    );
  }
  for (const node of map.nodes) out.push(card(node));
  out.push(...pills, "</svg>");
  return `${out.join("\n")}\n`;
}
