// Benchmark of the G-code reader behind local previews: a generated file of about 100 MB read by
// parseGcode against a baseline that only decodes the same bytes in streaming mode and counts its
// lines. Each side runs in a child process of its own; prints the time ratio and each side's peak
// memory (max resident set); asserts nothing.
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { bundleModule } from "./bundle.mjs";

const chunkBytes = 1 << 20;

function generated(megabytes) {
  const parts = ["M82", "G92 E0"];
  let size = 0;
  let e = 0;
  for (let layer = 1; size < megabytes * 1_048_576; layer += 1) {
    parts.push(`;LAYER_CHANGE`, `G1 Z${(layer * 0.2).toFixed(1)} F7800`, ";TYPE:External perimeter");
    for (let i = 0; i < 400; i += 1) {
      e += 0.0324;
      const line = `G1 X${(100 + 20 * Math.cos(i / 20)).toFixed(3)} Y${(100 + 20 * Math.sin(i / 20)).toFixed(3)} E${e.toFixed(5)}`;
      parts.push(line);
      size += line.length + 1;
    }
  }
  return new TextEncoder().encode(parts.join("\n"));
}

async function side(name) {
  const bytes = generated(100);
  let lines = 0;
  const start = performance.now();
  if (name === "parse") {
    const { parseGcode } = await bundleModule("src/PrintersWorkspace/preview/gcode.ts", "gcode-bench");
    const begin = performance.now();
    const result = parseGcode(bytes);
    lines = result.lineCount;
    return { ms: performance.now() - begin, lines, bytes: bytes.length, maxRssKb: process.resourceUsage().maxRSS };
  }
  const decoder = new TextDecoder("utf-8");
  for (let offset = 0; offset < bytes.length; offset += chunkBytes) {
    const end = Math.min(bytes.length, offset + chunkBytes);
    const text = decoder.decode(bytes.subarray(offset, end), { stream: end < bytes.length });
    for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) lines += 1;
  }
  return { ms: performance.now() - start, lines: lines + 1, bytes: bytes.length, maxRssKb: process.resourceUsage().maxRSS };
}

if (process.argv[2]) {
  console.log(JSON.stringify(await side(process.argv[2])));
} else {
  const self = fileURLToPath(import.meta.url);
  const run = (name) => JSON.parse(execFileSync(process.execPath, ["--max-old-space-size=4096", self, name], { encoding: "utf8" }).trim().split("\n").pop());
  const baseline = run("decode");
  const parse = run("parse");
  const mb = (kb) => (kb / 1024).toFixed(0);
  console.log(
    `G-code of ${(parse.bytes / 1_048_576).toFixed(1)} MB, ${parse.lines} lines: parseGcode ${parse.ms.toFixed(0)} ms (peak ${mb(parse.maxRssKb)} MB), ` +
      `streaming decode and line count ${baseline.ms.toFixed(0)} ms (peak ${mb(baseline.maxRssKb)} MB); time ratio ${(parse.ms / baseline.ms).toFixed(2)}`,
  );
}
