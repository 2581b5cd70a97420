// Every service and message of the generated code in ui/src/gen (run `npm --prefix ui run gen`
// first): the stand-in serves the same definitions the interface calls.
import { readdirSync, statSync } from "node:fs";
import { fileURLToPath, pathToFileURL } from "node:url";
import { join } from "node:path";
import { genDir, protobuf } from "./deps.mjs";

function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return files(path);
    return name.endsWith("_pb.js") ? [path] : [];
  });
}

const root = fileURLToPath(genDir);
const loaded = await Promise.all(files(root).sort().map((path) => import(pathToFileURL(path).href)));

/** Full name -> service descriptor. */
export const services = new Map();
const fileDescs = [];
for (const mod of loaded) {
  for (const value of Object.values(mod)) {
    if (value?.kind === "service") services.set(value.typeName, value);
    if (value?.kind === "file") fileDescs.push(value);
  }
}
export const registry = protobuf.createRegistry(...fileDescs);

export function messageSchema(typeName) {
  const schema = registry.getMessage(typeName);
  if (!schema) throw new Error(`no message ${typeName} in the generated code`);
  return schema;
}
