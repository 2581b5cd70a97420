// Writes the TypeScript of every .proto file under ../proto into src/gen (never committed): Debian's
// protoc with the pinned protoc-gen-es, which also emits the Connect service descriptors.
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, rmSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";

const ui = fileURLToPath(new URL("..", import.meta.url));
const protoRoot = join(ui, "..", "proto");
const out = join(ui, "src", "gen");

function protoFiles(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return protoFiles(path);
    return name.endsWith(".proto") ? [relative(protoRoot, path)] : [];
  });
}

rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });
// JavaScript with declarations, so the stand-in server (plain Node) imports the same files.
execFileSync(
  "protoc",
  [
    `--plugin=protoc-gen-es=${join(ui, "node_modules", ".bin", "protoc-gen-es")}`,
    `--es_out=${out}`,
    "--es_opt=target=js+dts,import_extension=js",
    `-I${protoRoot}`,
    ...protoFiles(protoRoot).sort(),
  ],
  { stdio: ["ignore", "inherit", "inherit"] },
);
