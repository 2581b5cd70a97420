// A static WSDL server (loopback, port 0) for the SOAP editor: the files of tests/peers/wsdl, a
// generated chain of documents each importing the next, and a log. As a program it prints
// "PORT n" and serves until SIGTERM or until its standard input closes.
//   GET /{file}            a fixture of tests/peers/wsdl (text/xml)
//   GET /chain.wsdl        a WSDL importing chain/1.xsd; chain/n.xsd imports chain/n+1.xsd up to n = 30
//   /__log                 the recorded requests as JSON (not recorded itself)
//   POST /__reset          empties the log
import { readFileSync } from "node:fs";
import { basename } from "node:path";
import { fileURLToPath } from "node:url";
import { runAsProgram, serveLoopback } from "./serve.mjs";

export const fixtureDir = fileURLToPath(new URL("./wsdl/", import.meta.url));
export const chainLength = 31;

/** Document n of the chain (0 is the WSDL); together they are `chainLength` documents. */
export function chainDocument(n) {
  const next = n + 1 < chainLength ? `<xsd:import namespace="urn:example:chain:${n + 1}" schemaLocation="${n === 0 ? "chain/" : ""}${n + 1}.xsd"/>` : "";
  if (n === 0) {
    return `<?xml version="1.0"?>
<wsdl:definitions xmlns:wsdl="http://schemas.xmlsoap.org/wsdl/" xmlns:xsd="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:example:chain">
  <wsdl:types><xsd:schema targetNamespace="urn:example:chain">${next}</xsd:schema></wsdl:types>
</wsdl:definitions>
`;
  }
  return `<?xml version="1.0"?>
<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:example:chain:${n}">${next}</xsd:schema>
`;
}

function fixture(path) {
  if (path === "/chain.wsdl") return chainDocument(0);
  const chain = /^\/chain\/(\d+)\.xsd$/.exec(path);
  if (chain) return Number(chain[1]) < chainLength ? chainDocument(Number(chain[1])) : null;
  const name = basename(path);
  if (name === "" || name !== path.slice(1)) return null;
  try {
    return readFileSync(new URL(`./wsdl/${name}`, import.meta.url), "utf8");
  } catch {
    return null;
  }
}

export async function startWsdlPeer() {
  const log = [];
  const server = await serveLoopback((req, res) => {
    const path = new URL(req.url ?? "/", "http://peer").pathname;
    if (path === "/__log" || path === "/__reset") {
      res.writeHead(200, { "content-type": "application/json" });
      return res.end(JSON.stringify(path === "/__log" ? log : log.splice(0).length));
    }
    log.push({ method: req.method, path, headers: req.headers });
    const text = fixture(path);
    if (text === null) {
      res.writeHead(404, { "content-type": "text/plain" });
      return res.end(`no fixture at ${path}`);
    }
    res.writeHead(200, { "content-type": "text/xml; charset=utf-8" });
    res.end(text);
  });
  return { ...server, log };
}

await runAsProgram(import.meta.url, startWsdlPeer);
