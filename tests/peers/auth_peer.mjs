// A recording peer for request authorization (loopback, port 0), scripted per test: Digest
// challenges checked with Node's crypto, a route that challenges for Basic (or anything else),
// and an AWS Signature Version 4 route that recomputes the signature from the request as it
// arrived. As a program it prints "PORT n" (serve.mjs); control routes: POST /__script (JSON
// merged into the script), POST /__reset, GET /__log.
//   /digest/...     401 with script.digest.challenges (one WWW-Authenticate header each) until a
//                   Digest answer to one of them checks out, then 200 {"ok":true}
//   /challenge/...  401 with script.basic.challenges until "Basic" of script.basic's user:password
//   /aws/...        200 {"ok":true} when the signature checks out against script.aws, else 403
//                   {"reason", "canonicalRequest"}
//   anything else   200 with the request as JSON
import { createHash, createHmac } from "node:crypto";
import { runAsProgram, serveLoopback } from "./serve.mjs";

const json = (res, status, value, headers = {}) => {
  res.writeHead(status, { "content-type": "application/json", ...headers });
  res.end(JSON.stringify(value));
};

// Quoted strings with backslash escapes, names in lower case.
export function parseAuthParams(text) {
  const params = {};
  const pattern = /\s*([A-Za-z0-9_-]+)\s*=\s*(?:"((?:[^"\\]|\\.)*)"|([^,\s]*))\s*(?:,|$)/gy;
  let match;
  while ((match = pattern.exec(text)) !== null && match[0] !== "") {
    params[match[1].toLowerCase()] = match[2] !== undefined ? match[2].replace(/\\(.)/g, "$1") : match[3];
  }
  return params;
}

// The Digest challenges of the scripted headers; a header may hold several (its other schemes
// are dropped with their parameters).
function digestChallenges(headers) {
  return headers.flatMap((header) =>
    header
      .split(/(?:^|,)\s*(?=[A-Za-z]+\s+[A-Za-z0-9_-]+=)/)
      .filter((part) => /^Digest\s/i.test(part))
      .map((part) => parseAuthParams(part.replace(/^Digest\s+/i, ""))),
  );
}

function checkDigest(script, entry, bodyBytes) {
  const auth = entry.headers.authorization ?? "";
  if (!/^Digest /.test(auth)) return "no Digest authorization";
  const got = parseAuthParams(auth.slice("Digest ".length));
  const offered = digestChallenges(script.challenges).find((c) => c.nonce === got.nonce);
  if (!offered) return "unknown nonce";
  const algorithm = (offered.algorithm ?? "MD5").toUpperCase();
  const expectedAlgorithm = algorithm.replace("-SESS", "-sess");
  if ((got.algorithm ?? "") !== expectedAlgorithm) return `algorithm ${got.algorithm}, expected ${expectedAlgorithm}`;
  const H = (text) => createHash(algorithm.startsWith("SHA-256") ? "sha256" : "md5").update(text).digest("hex");
  const realm = offered.realm ?? "";
  if (got.realm !== realm) return "wrong realm";
  const userhash = (offered.userhash ?? "").toLowerCase() === "true";
  const username = userhash ? H(`${script.username}:${realm}`) : script.username;
  if (got.username !== username) return `username ${got.username}, expected ${username}`;
  if (userhash !== (got.userhash === "true")) return "userhash flag";
  if (got.uri !== entry.url) return `uri ${got.uri}, expected ${entry.url}`;
  if ((offered.opaque ?? null) !== (got.opaque ?? null)) return "opaque";
  const qops = (offered.qop ?? "").split(",").map((q) => q.trim()).filter(Boolean);
  const qop = got.qop ?? "";
  if (qops.length === 0 ? qop !== "" : !qops.includes(qop)) return `qop ${qop}`;
  if (qop !== "" && (got.nc !== "00000001" || !/^[0-9a-f]{32}$/.test(got.cnonce ?? ""))) return "nc or cnonce";
  let ha1 = H(`${script.username}:${realm}:${script.password}`);
  if (algorithm.endsWith("-SESS")) ha1 = H(`${ha1}:${got.nonce}:${got.cnonce}`);
  const bodyHash = createHash(algorithm.startsWith("SHA-256") ? "sha256" : "md5").update(bodyBytes).digest("hex");
  const ha2 = H(qop === "auth-int" ? `${entry.method}:${entry.url}:${bodyHash}` : `${entry.method}:${entry.url}`);
  const response = qop === "" ? H(`${ha1}:${got.nonce}:${ha2}`) : H(`${ha1}:${got.nonce}:${got.nc}:${got.cnonce}:${qop}:${ha2}`);
  return got.response === response ? null : "wrong response";
}

// SigV4 from the request as it arrived: the raw path and query, the signed headers' raw values.
const rfc3986 = (text) => encodeURIComponent(text).replace(/[!'()*]/g, (c) => "%" + c.charCodeAt(0).toString(16).toUpperCase());

export function awsCanonicalRequest({ method, url, rawHeaders, body }, signedNames, service) {
  const [rawPath, rawQuery = ""] = url.split("?");
  const path =
    rawPath
      .split("/")
      .map((segment) => rfc3986(service === "s3" ? decodeURIComponent(segment) : segment))
      .join("/") || "/";
  const query = rawQuery
    .split("&")
    .filter(Boolean)
    .map((part) => {
      const at = part.indexOf("=");
      const [k, v] = at < 0 ? [part, ""] : [part.slice(0, at), part.slice(at + 1)];
      return [rfc3986(decodeURIComponent(k.replace(/\+/g, " "))), rfc3986(decodeURIComponent(v.replace(/\+/g, " ")))];
    })
    .sort((a, b) => (a[0] === b[0] ? (a[1] < b[1] ? -1 : a[1] > b[1] ? 1 : 0) : a[0] < b[0] ? -1 : 1))
    .map(([k, v]) => `${k}=${v}`)
    .join("&");
  const values = {};
  for (let i = 0; i < rawHeaders.length; i += 2) {
    const name = rawHeaders[i].toLowerCase();
    const value = rawHeaders[i + 1].trim().replace(/\s+/g, " ");
    values[name] = name in values ? `${values[name]},${value}` : value;
  }
  const headerLines = signedNames.map((name) => `${name}:${values[name] ?? ""}\n`).join("");
  const payload = createHash("sha256").update(body).digest("hex");
  return [method, path, query, headerLines, signedNames.join(";"), payload].join("\n");
}

function checkAws(script, entry, bodyBytes) {
  const auth = entry.headers.authorization ?? "";
  const match = /^AWS4-HMAC-SHA256 Credential=([^/]+)\/(\d{8})\/([^/]+)\/([^/]+)\/aws4_request, SignedHeaders=([^,]+), Signature=([0-9a-f]{64})$/.exec(auth);
  if (!match) return { reason: "no SigV4 authorization" };
  const [, key, date, region, service, signed, signature] = match;
  if (key !== script.accessKeyId || region !== script.region || service !== script.service) return { reason: "wrong credential scope" };
  const stamp = entry.headers["x-amz-date"] ?? "";
  if (!stamp.startsWith(date)) return { reason: "x-amz-date does not match the scope" };
  const names = signed.split(";");
  for (const required of ["host", "x-amz-date", ...(script.sessionToken ? ["x-amz-security-token"] : [])]) {
    if (!names.includes(required)) return { reason: `${required} is not signed` };
  }
  if (script.sessionToken && entry.headers["x-amz-security-token"] !== script.sessionToken) return { reason: "wrong session token" };
  const canonicalRequest = awsCanonicalRequest({ ...entry, body: bodyBytes }, names, service);
  const scope = `${date}/${region}/${service}/aws4_request`;
  const toSign = ["AWS4-HMAC-SHA256", stamp, scope, createHash("sha256").update(canonicalRequest).digest("hex")].join("\n");
  let k = createHmac("sha256", `AWS4${script.secretAccessKey}`).update(date).digest();
  for (const part of [region, service, "aws4_request"]) k = createHmac("sha256", k).update(part).digest();
  const expected = createHmac("sha256", k).update(toSign).digest("hex");
  return expected === signature ? null : { reason: "signature mismatch", canonicalRequest };
}

function answer(script, entry, bodyBytes, res) {
  if (entry.path.startsWith("/digest/")) {
    const failure = checkDigest(script.digest, entry, bodyBytes);
    if (failure === null) return json(res, 200, { ok: true });
    res.writeHead(401, [["content-type", "application/json"], ...script.digest.challenges.map((c) => ["WWW-Authenticate", c])]);
    return res.end(JSON.stringify({ reason: failure }));
  }
  if (entry.path.startsWith("/challenge/")) {
    const { username, password, challenges } = script.basic;
    if (entry.headers.authorization === `Basic ${Buffer.from(`${username}:${password}`).toString("base64")}`) return json(res, 200, { ok: true });
    res.writeHead(401, [["content-type", "text/plain"], ...challenges.map((c) => ["WWW-Authenticate", c])]);
    return res.end("sign in");
  }
  if (entry.path.startsWith("/aws/")) {
    const failure = checkAws(script.aws, entry, bodyBytes);
    return failure === null ? json(res, 200, { ok: true }) : json(res, 403, failure);
  }
  json(res, 200, { method: entry.method, url: entry.url, headers: entry.headers, body: entry.body });
}

const emptyScript = () => ({
  digest: { challenges: [], username: "", password: "" },
  basic: { challenges: [], username: "", password: "" },
  aws: { accessKeyId: "", secretAccessKey: "", region: "", service: "", sessionToken: "" },
});

export async function startAuthPeer() {
  const log = [];
  let script = emptyScript();
  const merge = (patch) => {
    for (const [key, value] of Object.entries(patch)) script[key] = { ...script[key], ...value };
  };
  const reset = () => {
    log.length = 0;
    script = emptyScript();
  };
  const server = await serveLoopback((req, res, bodyBytes) => {
    const path = (req.url ?? "/").split("?")[0];
    if (path === "/__log") return json(res, 200, log);
    if (path === "/__reset") return reset(), json(res, 200, { ok: true });
    if (path === "/__script") return merge(JSON.parse(bodyBytes.toString("utf8"))), json(res, 200, { ok: true });
    const entry = { method: req.method, path, url: req.url, headers: req.headers, rawHeaders: req.rawHeaders, body: bodyBytes.toString("utf8") };
    log.push(entry);
    answer(script, entry, bodyBytes, res);
  });
  return { ...server, log, script: merge, reset };
}

await runAsProgram(import.meta.url, startAuthPeer);
