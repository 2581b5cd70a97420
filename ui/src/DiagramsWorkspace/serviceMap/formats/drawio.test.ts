// draw.io: the export read back whole, a foreign file as the tool writes them (containers, HTML
// labels, vendor icons, a text shape, edge labels), the compressed form, the inflate cap, refusals.
import { deflateSync } from "fflate";
import { describe, expect, it } from "vitest";
import { cloudCatalogue } from "../catalogue";
import type { ServiceMap } from "../model";
import { writeServiceMap } from "../writer";
import { exportDrawio, importDrawio, inflateDiagram } from "./drawio";
import { shopMap } from "./fixtures";
import { mapFailure } from "./testing";
import { exportMap, openMapFile } from "./registry";


const roundTripMap: ServiceMap = {
  version: 1,
  name: "Orders & <more>",
  nodes: [
    { id: "web", type: "client", label: "Web", x: 40, y: 40, width: 168, height: 64 },
    { id: "fn", type: "service", label: "Checkout", x: 304, y: 40, width: 168, height: 64, cloud: { provider: "aws", service: "lambda" }, tags: ["core", "edge"] },
    {
      id: "db",
      type: "database",
      label: "Orders & <items>\nsecond line",
      x: 568,
      y: 40,
      width: 200,
      height: 80,
      description: "Keeps orders",
      links: { collectionId: "c1", requestIds: ["r1", "r2"] },
    },
    { id: "bus", type: "queue", label: "Events", x: 568, y: 200, width: 168, height: 64 },
  ],
  edges: [
    { id: "e1", from: "web", to: "fn", protocol: "http", label: "POST /orders", links: { url: "https://docs.example" } },
    { id: "e2", from: "fn", to: "db", protocol: "sql" },
    { id: "e3", from: "fn", to: "bus", protocol: "kafka", label: "order.created", async: true },
  ],
  groups: [{ id: "vpc", label: "Private <net>", nodeIds: ["fn", "db"] }],
};

describe("draw.io export", () => {
  it("names the file and the type", () => {
    const { fileName, mime } = exportMap(shopMap, "drawio");
    expect([fileName, mime]).toEqual(["shop.drawio", "application/vnd.jgraph.mxfile"]);
  });

  it("writes the file's frame, the two standard cells and the records as UserObjects", () => {
    const doc = new DOMParser().parseFromString(exportDrawio(roundTripMap), "application/xml");
    expect(doc.getElementsByTagName("parsererror")).toHaveLength(0);
    const file = doc.documentElement;
    expect([file.localName, file.getAttribute("host")]).toEqual(["mxfile", "Quelvar"]);
    const diagram = file.getElementsByTagName("diagram")[0];
    expect([diagram.getAttribute("id"), diagram.getAttribute("name")]).toEqual(["quelvar-map", "Orders & <more>"]);
    const model = diagram.getElementsByTagName("mxGraphModel")[0];
    expect(["grid", "gridSize", "guides", "connect", "arrows", "page"].map((a) => model.getAttribute(a))).toEqual(["1", "10", "1", "1", "1", "0"]);
    const cells = Array.from(model.getElementsByTagName("root")[0].children);
    expect(cells.slice(0, 2).map((c) => [c.localName, c.getAttribute("id"), c.getAttribute("parent")])).toEqual([
      ["mxCell", "0", null],
      ["mxCell", "1", "0"],
    ]);
    const objects = cells.slice(2).map((c) => [c.getAttribute("id"), c.getAttribute("rqKind")]);
    expect(objects).toEqual([
      ["group-vpc", "group"],
      ["node-web", "node"],
      ["node-fn", "node"],
      ["node-db", "node"],
      ["node-bus", "node"],
      ["edge-e1", "edge"],
      ["edge-e2", "edge"],
      ["edge-e3", "edge"],
    ]);
    const db = cells.find((c) => c.getAttribute("id") === "node-db")!;
    expect(db.getAttribute("label")).toBe("Orders &amp; &lt;items&gt;<br>second line<br>Keeps orders");
    expect(db.getAttribute("rqLinks")).toBe('{"collectionId":"c1","requestIds":["r1","r2"]}');
    const frame = cells[2].getElementsByTagName("mxGeometry")[0];
    // Around fn (304, 40, 168×64) and db (568, 40, 200×80): 32 left, 48 above, 32 right and below.
    expect(["x", "y", "width", "height"].map((a) => frame.getAttribute(a))).toEqual(["272", "-8", "528", "160"]);
    expect(cells[2].getAttribute("rqNodes")).toBe("fn,db");
    const fn = cells.find((c) => c.getAttribute("id") === "node-fn")!;
    const fnCell = fn.getElementsByTagName("mxCell")[0];
    expect(fnCell.getAttribute("style")).toBe(`${cloudCatalogue.find((e) => e.id === "lambda")!.drawio}verticalLabelPosition=bottom;verticalAlign=top;whiteSpace=wrap;`);
    // The icon is 64 square, centred at the node's top.
    expect(["x", "y", "width", "height"].map((a) => fnCell.getElementsByTagName("mxGeometry")[0].getAttribute(a))).toEqual(["356", "40", "64", "64"]);
    const e3 = cells.find((c) => c.getAttribute("id") === "edge-e3")!.getElementsByTagName("mxCell")[0];
    expect([e3.getAttribute("source"), e3.getAttribute("target"), e3.getAttribute("style")?.endsWith("dashed=1;")]).toEqual(["node-fn", "node-bus", true]);
  });
});

describe("draw.io import", () => {
  it("reads its own export back with ids, types, clouds, links, tags, labels, protocols, async calls and groups", () => {
    const { map, warnings } = openMapFile("orders.drawio", exportDrawio(roundTripMap));
    expect(warnings).toEqual([]);
    const restored = JSON.parse(writeServiceMap(map));
    const original = JSON.parse(writeServiceMap(roundTripMap));
    const pick = (m: typeof original) => ({
      nodes: m.nodes.map((n: Record<string, unknown>) => [n.id, n.type, n.label, n.description, n.cloud, n.links, n.tags]),
      edges: m.edges.map((e: Record<string, unknown>) => [e.id, e.from, e.to, e.protocol, e.label, e.async, e.links]),
      groups: m.groups,
    });
    // A label's second line comes back in the description, joined by a blank.
    original.nodes[2].label = "Orders & <items>";
    original.nodes[2].description = "second line Keeps orders";
    expect(pick(restored)).toEqual(pick(original));
    expect(map.name).toBe("orders");
  });

  it("reads a cloud icon without rqCloud, resized around its centre", () => {
    const model = `<mxGraphModel><root><mxCell id="0"/><mxCell id="1" parent="0"/>
      <mxCell id="fn" value="Resize me" style="shape=mxgraph.aws4.resourceIcon;resIcon=mxgraph.aws4.lambda;" vertex="1" parent="1"><mxGeometry x="100" y="50" width="64" height="64" as="geometry"/></mxCell>
    </root></mxGraphModel>`;
    const node = importDrawio(model).map.nodes[0];
    expect(node).toMatchObject({ id: "fn", cloud: { provider: "aws", service: "lambda" }, type: "service", width: 168, height: 64, x: 100 + 32 - 84, y: 50 });
  });

  it("recognises every catalogue icon by its key alone", () => {
    const nodes = cloudCatalogue.map((entry, i) => ({ id: `n${i}`, type: "service" as const, label: entry.label, x: i * 200, y: 0, width: 168, height: 64, cloud: { provider: entry.provider, service: entry.id } }));
    const stripped = exportDrawio({ version: 1, name: "All", nodes, edges: [], groups: [] }).replace(/ rq(Cloud|Type)="[^"]*"/g, "");
    expect(stripped).not.toContain("rqCloud");
    const back = importDrawio(stripped).map.nodes;
    expect(back.map((n) => `${n.cloud?.provider}:${n.cloud?.service}`)).toEqual(cloudCatalogue.map((e) => `${e.provider}:${e.id}`));
    expect(back.map((n) => n.type)).toEqual(cloudCatalogue.map((e) => e.type));
  });

  // A file as draw.io writes it: a swimlane with children placed relative to it, HTML labels,
  // vendor icons, a free text, a label that is a child of its edge, an edge to a missing cell.
  const foreignModel = `<mxGraphModel dx="1000" dy="600" grid="1" gridSize="10"><root>
    <mxCell id="0"/><mxCell id="1" parent="0"/>
    <mxCell id="lane" value="Backend &amp;amp; data" style="swimlane;whiteSpace=wrap;html=1;" vertex="1" parent="1"><mxGeometry x="200" y="100" width="400" height="300" as="geometry"/></mxCell>
    <mxCell id="api" value="&lt;div&gt;&lt;b&gt;Orders&lt;/b&gt; API&lt;/div&gt;&lt;div&gt;v2&amp;nbsp;beta&lt;/div&gt;" style="rounded=1;whiteSpace=wrap;html=1;" vertex="1" parent="lane"><mxGeometry x="20" y="40" width="120" height="60" as="geometry"/></mxCell>
    <mxCell id="db" value="Store&lt;br&gt;&lt;br&gt;&amp;quot;main&amp;quot;" style="shape=cylinder3;whiteSpace=wrap;html=1;" vertex="1" parent="lane"><mxGeometry x="200" y="40" width="80" height="80" as="geometry"/></mxCell>
    <mxCell id="fn" value="Worker" style="sketch=0;shape=mxgraph.aws4.resourceIcon;resIcon=mxgraph.aws4.lambda;" vertex="1" parent="1"><mxGeometry x="700" y="120" width="78" height="78" as="geometry"/></mxCell>
    <mxCell id="vm" value="VM" style="image;html=1;image=img/lib/azure2/compute/Virtual_Machine.svg;" vertex="1" parent="1"><mxGeometry x="700" y="300" width="64" height="64" as="geometry"/></mxCell>
    <mxCell id="note" value="Remember the cache" style="text;html=1;align=center;" vertex="1" parent="1"><mxGeometry x="10" y="10" width="100" height="20" as="geometry"/></mxCell>
    <mxCell id="user" value="Shopper" style="shape=umlActor;verticalLabelPosition=bottom;" vertex="1" parent="1"><mxGeometry x="40" y="160" width="30" height="60" as="geometry"/></mxCell>
    <mxCell id="c1" style="edgeStyle=orthogonalEdgeStyle;dashed=1;" edge="1" parent="1" source="user" target="api"><mxGeometry relative="1" as="geometry"><mxPoint x="5" y="5" as="offset"/></mxGeometry></mxCell>
    <mxCell id="c1label" value="https: GET /cart" style="edgeLabel;html=1;" vertex="1" connectable="0" parent="c1"><mxGeometry x="-0.1" relative="1" as="geometry"/></mxCell>
    <mxCell id="c2" value="gRPC: Charge" edge="1" parent="1" source="api" target="fn"><mxGeometry relative="1" as="geometry"/></mxCell>
    <mxCell id="c3" value="lost" edge="1" parent="1" source="api" target="gone"><mxGeometry relative="1" as="geometry"/></mxCell>
  </root></mxGraphModel>`;

  it("reads a foreign file: containers, relative positions, HTML labels, icons, texts and edge labels", () => {
    const { map, warnings } = importDrawio(`<mxfile host="app.diagrams.net"><diagram id="x" name="Page-1">${foreignModel}</diagram></mxfile>`);
    expect(map.nodes.map((n) => [n.id, n.type, n.label, n.description, n.x, n.y, n.width, n.height, n.cloud])).toEqual([
      ["api", "service", "Orders API", "v2 beta", 220, 140, 120, 60, undefined],
      ["db", "database", "Store", '"main"', 400, 140, 80, 80, undefined],
      ["fn", "service", "Worker", undefined, 700 + 39 - 84, 120, 168, 64, { provider: "aws", service: "lambda" }],
      ["vm", "service", "VM", undefined, 700 + 32 - 84, 300, 168, 64, { provider: "azure", service: "virtual_machine" }],
      // 30 is below the model's smallest width: the default applies.
      ["user", "client", "Shopper", undefined, 40, 160, 168, 60, undefined],
    ]);
    expect(map.groups).toEqual([{ id: "lane", label: "Backend & data", nodeIds: ["api", "db"] }]);
    expect(map.edges).toEqual([
      { id: "c1", from: "user", to: "api", protocol: "http", label: "GET /cart", async: true },
      { id: "c2", from: "api", to: "fn", protocol: "grpc", label: "Charge" },
    ]);
    expect(warnings).toEqual(['Skipped text shape "Remember the cache": free text does not become a node.', 'Skipped connection "c3": one of its ends is not a node.']);
    expect(map.name).toBe("Imported from draw.io");
  });

  it("reads the compressed form to the same map as the plain one", () => {
    const compressed = btoa(String.fromCharCode(...deflateSync(new TextEncoder().encode(encodeURIComponent(foreignModel)))));
    const plain = importDrawio(`<mxfile><diagram id="p">${foreignModel}</diagram></mxfile>`);
    const packed = importDrawio(`<mxfile><diagram id="p">${compressed}</diagram></mxfile>`);
    expect(packed).toEqual(plain);
  });

  it("opens a hand-made compressed file of 3 vertices and 2 edges", () => {
    const model = `<mxGraphModel><root><mxCell id="0"/><mxCell id="1" parent="0"/>${["a", "b", "c"]
      .map((id, i) => `<mxCell id="${id}" value="${id.toUpperCase()}" vertex="1" parent="1"><mxGeometry x="${i * 200}" y="0" width="120" height="60" as="geometry"/></mxCell>`)
      .join("")}<mxCell id="e1" edge="1" parent="1" source="a" target="b"/><mxCell id="e2" edge="1" parent="1" source="b" target="c"/></root></mxGraphModel>`;
    const compressed = btoa(String.fromCharCode(...deflateSync(new TextEncoder().encode(encodeURIComponent(model)))));
    const opened = openMapFile("hand.drawio", `<mxfile><diagram name="P">${compressed}</diagram></mxfile>`);
    expect([opened.map.nodes.length, opened.map.edges.length]).toEqual([3, 2]);
    expect(opened.map).toEqual(openMapFile("hand.drawio", model).map);
  });

  it("stops inflating at 20 MiB", () => {
    const bomb = deflateSync(new TextEncoder().encode("a".repeat(21 * 1_048_576)));
    expect(bomb.length).toBeLessThan(100_000);
    let base64 = "";
    for (let i = 0; i < bomb.length; i += 8192) base64 += String.fromCharCode(...bomb.subarray(i, i + 8192));
    const started = performance.now();
    expect(mapFailure(() => inflateDiagram(btoa(base64)))).toBe("The draw.io diagram is too large to open.");
    // Printed, not asserted: machines are shared.
    console.log(`refused the bomb after ${Math.round(performance.now() - started)} ms`);
  });

  it.each([
    ["a syntax error", "<mxfile><diagram>", /^The file is not valid draw\.io XML: \S/],
    ["an mxfile without a diagram", "<mxfile></mxfile>", /^No draw\.io diagram found in the file\.$/],
    ["a model without a root", "<mxGraphModel/>", /^No draw\.io diagram found in the file\.$/],
    ["text that is no Base64", "<mxfile><diagram>%%%not base64%%%</diagram></mxfile>", /^The file is not valid draw\.io XML: \S/],
    ["Base64 that is no deflate", `<mxfile><diagram>${btoa("plain text, not deflated")}</diagram></mxfile>`, /^The file is not valid draw\.io XML: \S/],
    ["only an edge", '<mxGraphModel><root><mxCell id="0"/><mxCell id="e" edge="1" source="a" target="b"/></root></mxGraphModel>', /^The draw\.io diagram has no shapes to turn into nodes\.$/],
  ])("refuses %s", (_, text, message) => {
    expect(mapFailure(() => importDrawio(text))).toMatch(message);
  });

  it("arranges a diagram whose shapes all sit at 0,0", () => {
    const model = '<mxGraphModel><root><mxCell id="0"/><mxCell id="a" value="A" vertex="1" parent="0"/><mxCell id="b" value="B" vertex="1" parent="0"/><mxCell id="e" edge="1" source="a" target="b"/></root></mxGraphModel>';
    expect(importDrawio(model).map.nodes.map((n) => [n.x, n.y])).toEqual([
      [40, 40],
      [304, 40],
    ]);
  });
});
