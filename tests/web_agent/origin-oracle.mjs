// Oracle for the web agent's extra-origin rule: Node's WHATWG URL decides each entry of the JSON
// array in the file named by the first argument; one line per entry, "accept ORIGIN" or "reject".
import { readFileSync } from "node:fs";

const entries = JSON.parse(readFileSync(process.argv[2], "utf8"));

function decide(entry) {
  // The same trim as the agent: Unicode White_Space only (String.prototype.trim also drops U+FEFF).
  const trimmed = entry.replace(/^\p{White_Space}+|\p{White_Space}+$/gu, "");
  if (trimmed === "") return "skip";
  let url;
  try {
    url = new URL(trimmed);
  } catch {
    return "reject";
  }
  if (url.protocol !== "https:" && url.protocol !== "http:") return "reject";
  if (url.hostname === "") return "reject";
  if (url.username !== "" || url.password !== "") return "reject";
  // `search` and `hash` hide a lone "?" or "#"; href keeps them. Neither character can appear
  // unescaped before the query in an http(s) href.
  const href = url.href;
  if (href.includes("#") || href.includes("?")) return "reject";
  if (url.pathname !== "/" && url.pathname !== "") return "reject";
  return "accept " + url.origin;
}

for (const entry of entries) process.stdout.write(decide(entry) + "\n");
