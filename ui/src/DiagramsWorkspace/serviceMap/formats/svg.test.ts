// The SVG picture read back as XML: hostile labels stay text, the view box is the bounds plus 48,
// dashes for asynchronous calls and outside APIs, provider badges, labels cut to fit.
import { describe, expect, it } from "vitest";
import type { MapNode, ServiceMap } from "../model";
import { mixedMap } from "./fixtures";
import { exportMap } from "./registry";
import { exportSvg, svgGeometry } from "./svg";
import { parseXml } from "./xml";

const node = (id: string, extra: Partial<MapNode> = {}): MapNode => ({ id, type: "service", label: id, x: 0, y: 0, width: 168, height: 64, ...extra });
const picture = (map: ServiceMap) => parseXml(exportSvg(map));

describe("SVG export", () => {
  const hostile = '<script>alert(1)</script> & "x" ]]> \'y\'';
  const map: ServiceMap = {
    version: 1,
    name: `Map ${hostile}`,
    nodes: [node("a", { label: hostile, x: 100, y: 50, description: hostile }), node("b", { x: 400, y: 250, type: "external" })],
    edges: [{ id: "e", from: "a", to: "b", protocol: "http", label: hostile, async: true }],
    groups: [{ id: "g", label: hostile, nodeIds: ["a"] }],
  };

  it("keeps hostile texts as text: no parser error and no script element", () => {
    const doc = picture(map);
    expect(doc.getElementsByTagName("script")).toHaveLength(0);
    expect(doc.getElementsByTagName("title")[0].textContent).toBe(`Map ${hostile}`);
    const texts = Array.from(doc.getElementsByTagName("text"), (t) => t.textContent);
    // The label is cut to the card; the group frame and the edge pill show the whole text.
    expect(texts).toContain("<script>alert…");
    expect(texts).toContain(hostile);
    expect(texts).toContain(`HTTP: ${hostile}`);
  });

  it("shows a label that fits literally", () => {
    const label = '<script>alert(1)</script> & "x"';
    const doc = picture({ ...map, nodes: [node("a", { label, width: 400 })], edges: [], groups: [] });
    expect(Array.from(doc.getElementsByTagName("text"), (t) => t.textContent)).toContain(label);
  });

  it("sizes the view box to the bounds plus 48 on every side", () => {
    const svg = picture(map).documentElement;
    expect(svg.getAttribute("viewBox")).toBe(`${100 - 48} ${50 - 48} ${400 + 168 - 100 + 96} ${250 + 64 - 50 + 96}`);
    expect([svg.getAttribute("width"), svg.getAttribute("height")]).toEqual([String(468 + 96), String(264 + 96)]);
    expect(svg.getAttribute("font-family")).toBe(svgGeometry.font);
  });

  it("dashes asynchronous calls and outside APIs, not the others", () => {
    const doc = picture({ ...map, edges: [...map.edges, { id: "s", from: "b", to: "a", protocol: "grpc" }] });
    const lines = Array.from(doc.querySelectorAll("line.edge"));
    expect(lines.map((l) => l.getAttribute("stroke-dasharray"))).toEqual(["6 4", null]);
    const cards = Array.from(doc.querySelectorAll("g.node"), (g) => g.querySelector("rect")!.getAttribute("stroke-dasharray"));
    expect(cards).toEqual([null, "5 4"]);
  });

  it("badges cloud nodes with the provider's short name in its colour", () => {
    const doc = parseXml(exportMap(mixedMap, "svg").content);
    const db = doc.querySelector('g.node[data-id="db"]')!;
    const texts = Array.from(db.getElementsByTagName("text"), (t) => t.textContent);
    expect(texts).toEqual(["Orders DB", "AWS", "AWS RDS"].sort((a, b) => texts.indexOf(a) - texts.indexOf(b)));
    expect(Array.from(db.getElementsByTagName("rect"), (r) => r.getAttribute("fill"))).toContain("#FF9900");
    expect(doc.querySelectorAll('g.node[data-id="web"] rect[fill="#FF9900"]')).toHaveLength(0);
  });

  it("cuts a long label with an ellipsis by the width estimate", () => {
    const label = "x".repeat(200);
    const text = picture({ ...map, nodes: [node("a", { label })], edges: [], groups: [] }).querySelector("g.node text")!.textContent!;
    expect(text).toBe(`${"x".repeat(Math.floor((168 - 50 - 12) / 7.5) - 1)}…`);
  });

  it("draws frames around the groups' members and the edge pills last", () => {
    const doc = picture(map);
    const frame = doc.querySelector("g.group rect")!;
    expect(["x", "y", "width", "height"].map((a) => frame.getAttribute(a))).toEqual([String(100 - 24), String(50 - 36), String(168 + 48), String(64 + 60)]);
    const last = doc.documentElement.lastElementChild!;
    expect(last.getAttribute("class")).toBe("pill");
    expect(exportSvg(map).endsWith("</svg>\n")).toBe(true);
  });

  it("draws an empty map as an empty picture", () => {
    expect(picture({ version: 1, name: "Empty", nodes: [], edges: [], groups: [] }).documentElement.getAttribute("viewBox")).toBe("0 0 96 96");
  });
});
