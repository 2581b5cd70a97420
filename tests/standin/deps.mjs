// The Node packages the stand-in and the browser tests use, taken from the interface's one lock
// (ui/node_modules), so they share one copy with the generated code.
const modules = new URL("../../ui/node_modules/", import.meta.url);
const at = (path) => new URL(path, modules).href;

export const connect = await import(at("@connectrpc/connect/dist/esm/index.js"));
export const connectNode = await import(at("@connectrpc/connect-node/dist/esm/index.js"));
export const protobuf = await import(at("@bufbuild/protobuf/dist/esm/index.js"));
export const genDir = new URL("../../ui/src/gen/", import.meta.url);
export const ws = await import(at("ws/wrapper.mjs"));
