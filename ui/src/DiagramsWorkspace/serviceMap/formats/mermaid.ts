// Mermaid flowcharts: a map written as "flowchart LR" with a bracket shape per node type, and
// flowcharts read back into maps: nodes, "&" lists, link operators with labels, subgraphs.
import { arrangeServiceMap } from "../layout";
import { defaultNodeHeight, defaultNodeWidth, ServiceMapError, type MapEdge, type MapGroup, type MapNode, type NodeType, type ServiceMap } from "../model";
import { groupMembers, identifierForm, nodeText, protocolLabel, readProtocol, ungroupedNodes } from "../naming";
import type { ReadResult } from "../reader";
import { mermaidText } from "../strings";

const brackets: Readonly<Record<NodeType, [string, string]>> = {
  service: ["[", "]"],
  database: ["[(", ")]"],
  queue: ["[[", "]]"],
  cache: ["((", "))"],
  client: ["([", "])"],
  external: ["{{", "}}"],
  storage: ["[/", "/]"],
};

function mermaidQuote(text: string): string {
  return `"${text.replace(/"/g, "#quot;").replace(/\r?\n/g, "<br/>")}"`;
}

function nodeLine(node: MapNode): string {
  const [open, close] = brackets[node.type];
  return `${identifierForm(node.id)}${open}${mermaidQuote(nodeText(node))}${close}`;
}

export function exportMermaid(map: ServiceMap): string {
  const lines = ["flowchart LR"];
  for (const { group, nodes } of groupMembers(map)) {
    if (nodes.length === 0) continue;
    lines.push(`  subgraph ${identifierForm(`group_${group.id}`)}[${mermaidQuote(group.label)}]`);
    for (const node of nodes) lines.push(`    ${nodeLine(node)}`);
    lines.push("  end");
  }
  for (const node of ungroupedNodes(map)) lines.push(`  ${nodeLine(node)}`);
  for (const edge of map.edges) {
    const label = protocolLabel(edge);
    const arrow = edge.async === true ? "-.->" : "-->";
    lines.push(`  ${identifierForm(edge.from)} ${arrow}${label === "" ? "" : `|${mermaidQuote(label)}|`} ${identifierForm(edge.to)}`);
  }
  return `${lines.join("\n")}\n`;
}

// Import.

const skippedKeywords = ["classDef", "class", "style", "linkStyle", "click", "direction"];
// Tried in this order: the longer openers first.
const shapes: readonly [string, string, NodeType][] = [
  ["[(", ")]", "database"],
  ["[[", "]]", "queue"],
  ["((", "))", "cache"],
  ["([", "])", "client"],
  ["{{", "}}", "external"],
  ["[/", "/]", "storage"],
  ["[\\", "\\]", "storage"],
  ["[", "]", "service"],
  ["(", ")", "service"],
  ["{", "}", "service"],
  [">", "]", "queue"],
];
// Sticky patterns: each is tried at the reader's position in the statement.
const idPattern = /[A-Za-z0-9_.]+(?:-(?![-.>])[A-Za-z0-9_.]+)*/y;
// Link operators, the inline-label forms before the plain ones they begin with.
const linkPatterns: readonly [RegExp, boolean][] = [
  [/<-->/y, false],
  [/-\.\s+(.+?)\s*\.->/y, true],
  [/-\.->/y, true],
  [/-\.-/y, true],
  [/==>/y, false],
  [/===/y, false],
  [/-->/y, false],
  [/---/y, false],
  [/--\s+(.+?)\s*-->/y, false],
  [/--[ox]/y, false],
];
const barredLabel = /\s*\|([^|]*)\|/y;

interface Statement {
  line: number;
  text: string;
}

function statementsOf(text: string): Statement[] {
  const statements: Statement[] = [];
  text.split(/\r?\n/).forEach((raw, index) => {
    if (/^\s*```/.test(raw)) return;
    // One statement per line; a semicolon that ends the line ends the statement.
    const trimmed = raw.replace(/%%.*$/, "").trim().replace(/;$/, "").trim();
    if (trimmed !== "") statements.push({ line: index + 1, text: trimmed });
  });
  return statements;
}

function unquote(text: string): string {
  const trimmed = text.trim();
  const inner = trimmed.length >= 2 && trimmed.startsWith('"') && trimmed.endsWith('"') ? trimmed.slice(1, -1) : trimmed;
  if (!inner.includes("#quot;") && !inner.includes("<")) return inner;
  return inner.replace(/#quot;/g, '"').replace(/<br\s*\/?>/gi, "\n");
}

interface NodeRef {
  id: string;
  text?: string;
  type?: NodeType;
}

interface Link {
  label?: string;
  async: boolean;
}

interface Chain {
  lists: NodeRef[][];
  links: Link[];
}

/** Reads one chain statement left to right from a position; null when it is not one. */
class ChainReader {
  private at = 0;
  constructor(private readonly text: string) {}

  private skipBlanks(): void {
    while (this.at < this.text.length && (this.text[this.at] === " " || this.text[this.at] === "\t")) this.at += 1;
  }

  private sticky(pattern: RegExp): RegExpExecArray | null {
    pattern.lastIndex = this.at;
    const match = pattern.exec(this.text);
    if (match !== null) this.at = pattern.lastIndex;
    return match;
  }

  /** A node reference: its id, then an optional shape with its text. */
  private nodeRef(): NodeRef | null {
    const id = this.sticky(idPattern)?.[0];
    if (id === undefined) return null;
    for (const [open, close, type] of shapes) {
      if (!this.text.startsWith(open, this.at)) continue;
      const bodyStart = this.at + open.length;
      let searchFrom = bodyStart;
      const quote = this.text.indexOf('"', bodyStart);
      if (quote >= 0 && this.text.slice(bodyStart, quote).trim() === "") {
        const closing = this.text.indexOf('"', quote + 1);
        if (closing < 0) return null;
        searchFrom = closing + 1;
      }
      const end = this.text.indexOf(close, searchFrom);
      if (end < 0) return null;
      this.at = end + close.length;
      return { id, text: unquote(this.text.slice(bodyStart, end)), type };
    }
    return { id };
  }

  /** Node references joined by "&". */
  private nodeList(): NodeRef[] | null {
    const refs: NodeRef[] = [];
    for (;;) {
      this.skipBlanks();
      const ref = this.nodeRef();
      if (ref === null) return null;
      refs.push(ref);
      this.skipBlanks();
      if (this.text[this.at] !== "&") return refs;
      this.at += 1;
    }
  }

  private link(): Link | null {
    for (const [pattern, dotted] of linkPatterns) {
      const match = this.sticky(pattern);
      if (match === null) continue;
      const barred = this.sticky(barredLabel);
      const label = barred?.[1] ?? match[1];
      return { label: label === undefined ? undefined : unquote(label), async: dotted };
    }
    return null;
  }

  chain(): Chain | null {
    const first = this.nodeList();
    if (first === null) return null;
    const chain: Chain = { lists: [first], links: [] };
    while (this.at < this.text.length) {
      const link = this.link();
      if (link === null) return null;
      const next = this.nodeList();
      if (next === null) return null;
      chain.links.push(link);
      chain.lists.push(next);
    }
    return chain;
  }
}

interface OpenGroup {
  group: MapGroup;
}

function readSubgraph(rest: string, count: number): MapGroup {
  const titled = /^([A-Za-z0-9_.-]+)\s*\[(.*)\]$/.exec(rest);
  if (titled !== null) return { id: titled[1], label: unquote(titled[2]) || titled[1], nodeIds: [] };
  if (/^[A-Za-z0-9_.-]+$/.test(rest)) return { id: rest, label: rest, nodeIds: [] };
  const id = `group_${count}`;
  return { id, label: rest === "" ? id : unquote(rest), nodeIds: [] };
}

export function importMermaid(text: string): ReadResult {
  const statements = statementsOf(text);
  if (statements.length === 0 || !/^(flowchart|graph)\b/i.test(statements[0].text)) {
    throw new ServiceMapError(mermaidText.notFlowchart);
  }
  const warnings: string[] = [];
  const nodes: MapNode[] = [];
  const byId = new Map<string, MapNode>();
  const edges: MapEdge[] = [];
  const groups: MapGroup[] = [];
  const open: OpenGroup[] = [];

  const use = (ref: NodeRef): MapNode => {
    let node = byId.get(ref.id);
    if (node === undefined) {
      node = { id: ref.id, type: "service", label: ref.id, x: 0, y: 0, width: defaultNodeWidth, height: defaultNodeHeight };
      byId.set(ref.id, node);
      nodes.push(node);
      open[open.length - 1]?.group.nodeIds.push(ref.id);
    }
    if (ref.type !== undefined) node.type = ref.type;
    if (ref.text !== undefined) {
      const lineBreak = ref.text.indexOf("\n");
      const label = lineBreak < 0 ? ref.text : ref.text.slice(0, lineBreak);
      const description = lineBreak < 0 ? "" : ref.text.slice(lineBreak + 1);
      node.label = label.trim() === "" ? node.id : label;
      if (description.trim() !== "") node.description = description;
      else if (node.description !== undefined) delete node.description;
    }
    return node;
  };

  for (const statement of statements.slice(1)) {
    const word = /^\S+/.exec(statement.text)?.[0] ?? "";
    if (skippedKeywords.includes(word)) {
      warnings.push(mermaidText.skippedStatement(statement.line, word));
    } else if (word === "subgraph") {
      const group = readSubgraph(statement.text.slice("subgraph".length).trim(), groups.length + 1);
      groups.push(group);
      open.push({ group });
    } else if (word === "end") {
      open.pop();
    } else {
      const chain = new ChainReader(statement.text).chain();
      if (chain === null) {
        warnings.push(mermaidText.unreadable(statement.line));
        continue;
      }
      const lists = chain.lists.map((list) => list.map(use));
      chain.links.forEach((link, i) => {
        const { protocol, label } = readProtocol(link.label ?? "");
        for (const from of lists[i]) {
          for (const to of lists[i + 1]) {
            const edge: MapEdge = { id: `e${edges.length + 1}`, from: from.id, to: to.id, protocol };
            if (label !== undefined) edge.label = label;
            if (link.async) edge.async = true;
            edges.push(edge);
          }
        }
      });
    }
  }
  if (nodes.length === 0) throw new ServiceMapError(mermaidText.noNodes);

  const kept: MapGroup[] = [];
  const takenGroupIds = new Set<string>();
  for (const group of groups) {
    if (group.nodeIds.length === 0) {
      warnings.push(mermaidText.emptyGroup(group.label));
      continue;
    }
    let id = group.id.startsWith("group_") && group.id.length > "group_".length ? group.id.slice("group_".length) : group.id;
    while (takenGroupIds.has(id)) id += "_";
    takenGroupIds.add(id);
    kept.push({ ...group, id });
  }
  const map: ServiceMap = { version: 1, name: mermaidText.defaultName, nodes, edges, groups: kept };
  return { map: arrangeServiceMap(map), warnings };
}
