// Benchmark of the merge module in Node: the line merge at its size bound against filling a table
// of the same number of cells once, and a 2,000-request snapshot merge with 100 edits on each side
// against a structured clone of the snapshot. Prints ratios from this one run; asserts nothing.
import { bundleModule, medianMs } from "./bundle.mjs";

const { lineMerge, merge } = await bundleModule("src/disk/merge/index.ts", "merge");
const f = (n) => n.toFixed(2);

// 2,000 × 2,000 lines, edited at both ends: the largest text the line merge still takes.
const lines = Array.from({ length: 2000 }, (_, index) => `line ${index} of the documentation\n`);
const base = lines.join("");
const ours = ["first line edited\n", ...lines.slice(1)].join("");
const theirs = [...lines.slice(0, -1), "last line edited\n"].join("");
let merged = "";
const lineMs = medianMs(5, () => (merged = lineMerge(base, ours, theirs)));
const fillMs = medianMs(5, () => new Uint32Array(4_000_001).fill(1));
console.log(`lineMerge of 2,000 × 2,000 lines (${merged.length} characters): ${f(lineMs)} ms, filling 4,000,001 cells ${f(fillMs)} ms, ratio ${f(lineMs / fillMs)}`);

// 2,000 requests in 40 folders, 100 edits on each side (other requests), one environment.
const folders = Array.from({ length: 40 }, (_, index) => ({ id: `f${index}`, name: `Folder ${index}`, parentId: index < 10 ? "" : `f${index % 10}`, order: index, settings: {} }));
const request = (index) => ({
  id: `r${index}`,
  name: `Request ${index}`,
  folderId: `f${index % 40}`,
  protocol: "HTTP",
  method: "GET",
  url: `https://api.example/items/${index}`,
  order: index,
  body: '{\n  "id": 1\n}\n',
  docs: "Line one.\nLine two.\nLine three.\n",
  settings: { http: { headers: [{ id: `h${index}`, key: "Accept", value: "application/json", description: "", enabled: true }], timeoutMs: 30000 } },
});
const snapshot = {
  collection: { id: "c", name: "Bench", description: "", settings: {} },
  folders,
  requests: Array.from({ length: 2000 }, (_, index) => request(index)),
  environments: [{ id: "e", name: "Dev", isDefault: true, variables: [{ key: "HOST", value: "h", secret: false }] }],
};
const edit = (offset, change) => ({
  ...snapshot,
  requests: snapshot.requests.map((r, index) => (index % 20 === offset ? change(r) : r)),
});
const oursSnapshot = edit(0, (r) => ({ ...r, url: `${r.url}?ours=1` }));
const theirsSnapshot = edit(10, (r) => ({ ...r, docs: r.docs.replace("two", "2") }));
let conflicts = -1;
const mergeMs = medianMs(5, () => (conflicts = merge(snapshot, oursSnapshot, theirsSnapshot).conflicts.length));
const cloneMs = medianMs(5, () => structuredClone(snapshot));
console.log(`merge of 2,000 requests, 100 edits a side (${conflicts} conflicts): ${f(mergeMs)} ms, structuredClone ${f(cloneMs)} ms, ratio ${f(mergeMs / cloneMs)}`);
