// Benchmark of the service map in Node: reading, arranging and writing a map of 2,000 nodes and
// 4,000 edges and exporting it to Mermaid, against JSON.parse plus JSON.stringify of the same text;
// then a 5 MB map text and a 5 MB flowchart read. Prints ratios from this one run; asserts nothing.
import { bundleModule, medianMs } from "./bundle.mjs";

const serviceMap = await bundleModule("src/DiagramsWorkspace/serviceMap/index.ts", "service-map");
const { readServiceMap, arrangeServiceMap, writeServiceMap, exportMap, openMapFile } = serviceMap;
const f = (n) => n.toFixed(2);

const types = ["client", "service", "database", "queue", "cache", "storage", "external"];
function generated(nodeCount, edgeCount, placed) {
  const nodes = Array.from({ length: nodeCount }, (_, i) => ({
    id: `node_${i}`,
    type: types[i % types.length],
    label: `Node ${i}`,
    ...(placed ? { x: (i % 50) * 200, y: Math.floor(i / 50) * 100 } : {}),
    ...(i % 10 === 0 ? { description: `Description of node ${i}`, tags: ["core"] } : {}),
  }));
  // Calls mostly forward, with some back to make cycles.
  const edges = Array.from({ length: edgeCount }, (_, i) => {
    const from = i % nodeCount;
    const to = i % 17 === 0 ? Math.max(0, from - 3) : (from + 1 + (i % 5)) % nodeCount;
    return { from: `node_${from}`, to: `node_${to}`, protocol: i % 3 === 0 ? "http" : "grpc", label: `call ${i}` };
  });
  const groups = Array.from({ length: 20 }, (_, g) => ({ id: `g${g}`, nodeIds: nodes.slice(g * 10, g * 10 + 10).map((n) => n.id) }));
  return JSON.stringify({ name: "Bench map", nodes, edges, groups });
}

const text = generated(2000, 4000, false);
let map;
const readMs = medianMs(5, () => (map = readServiceMap(text).map));
const arrangeMs = medianMs(5, () => arrangeServiceMap(map));
const writeMs = medianMs(5, () => writeServiceMap(map));
const mermaidMs = medianMs(5, () => exportMap(map, "mermaid"));
const jsonMs = medianMs(5, () => JSON.stringify(JSON.parse(text)));
const total = readMs + writeMs + mermaidMs;
console.log(
  `2,000 nodes, 4,000 edges (${text.length} characters): read with layout ${f(readMs)} ms (layout alone ${f(arrangeMs)} ms), write ${f(writeMs)} ms, Mermaid export ${f(mermaidMs)} ms; JSON.parse + stringify ${f(jsonMs)} ms; ratio ${f(total / jsonMs)}`,
);

const large = generated(23000, 46000, true);
const largeMs = medianMs(3, () => readServiceMap(large));
const largeJsonMs = medianMs(3, () => JSON.parse(large));
console.log(`a ${f(large.length / 1_048_576)} MB map text read: ${f(largeMs)} ms, JSON.parse ${f(largeJsonMs)} ms, ratio ${f(largeMs / largeJsonMs)}`);

// Statements of a flowchart up to 5 MB: a node with a label and a call on each line.
const statements = ["flowchart LR"];
for (let i = 0, size = 0; size < 5 * 1_048_576; i += 1) {
  const line = `  n${i}["Node ${i}"] -->|"HTTP: GET /items/${i}"| n${i + 1}(["Next ${i}"])`;
  statements.push(line);
  size += line.length + 1;
}
const flowchart = statements.join("\n");
const flowchartMs = medianMs(3, () => openMapFile("bench.mmd", flowchart));
const splitMs = medianMs(3, () => flowchart.split("\n").map((line) => line.trim()));
console.log(`a ${f(flowchart.length / 1_048_576)} MB Mermaid flowchart opened: ${f(flowchartMs)} ms, splitting it into trimmed lines ${f(splitMs)} ms, ratio ${f(flowchartMs / splitMs)}`);
