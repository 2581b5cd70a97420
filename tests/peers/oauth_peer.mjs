// A scripted OAuth 2 server for the token flow's tests (loopback, port 0), recording every
// request. /authorize checks response_type, client_id, redirect_uri, state and the S256
// challenge, then redirects 302 to the callback with a code and the state (or, as scripted,
// another state, an error or no code; a failed check redirects with error "invalid_request", so a
// waiting loopback listener always hears back). /token checks the grant, the code, redirect_uri,
// the PKCE verifier and the client's authentication, then answers as scripted. As a program it
// prints "PORT n" (serve.mjs); control routes: POST /__script (JSON merged into the script),
// POST /__reset, GET /__log.
import { createHash } from "node:crypto";
import { runAsProgram, serveLoopback } from "./serve.mjs";

export const defaultScript = () => ({
  clientId: "cid",
  clientSecret: "csecret",
  /** "basic" or "body". */
  clientAuth: "basic",
  redirectUri: "",
  pkce: true,
  /** How /authorize answers: "code", "wrong-state", "error" or "no-code". */
  callback: "code",
  code: "C",
  error: "access_denied",
  errorDescription: "no",
  username: "",
  password: "",
  refreshToken: "",
  /** The answer of /token when all checks pass: JSON of these fields unless `tokenAnswer` is set. */
  accessToken: "at-1",
  newRefreshToken: "rt-1",
  expiresIn: 3600,
  /** {status, contentType, body}: a raw answer in place of the JSON one. */
  tokenAnswer: null,
});

const formDecode = (text) => decodeURIComponent(text.replace(/\+/g, " "));
const base64url = (bytes) => Buffer.from(bytes).toString("base64").replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");

function send(res, status, type, body, headers = {}) {
  res.writeHead(status, { "content-type": type, ...headers });
  res.end(body);
}

function authorize(script, grants, query, res) {
  const q = Object.fromEntries(new URLSearchParams(query));
  const redirect = q.redirect_uri ?? "";
  const problems = [];
  if (q.response_type !== "code") problems.push("response_type");
  if (q.client_id !== script.clientId) problems.push("client_id");
  if (redirect !== script.redirectUri) problems.push("redirect_uri");
  if (!q.state) problems.push("state");
  if (script.pkce && (q.code_challenge_method !== "S256" || !/^[A-Za-z0-9_-]{43}$/.test(q.code_challenge ?? ""))) problems.push("code_challenge");
  if (!script.pkce && q.code_challenge !== undefined) problems.push("unexpected code_challenge");
  const target = new URL(redirect || "http://127.0.0.1:1/");
  if (problems.length > 0) {
    target.searchParams.set("error", "invalid_request");
    target.searchParams.set("error_description", problems.join(", "));
    if (q.state) target.searchParams.set("state", q.state);
  } else if (script.callback === "error") {
    target.searchParams.set("error", script.error);
    if (script.errorDescription) target.searchParams.set("error_description", script.errorDescription);
    target.searchParams.set("state", q.state);
  } else {
    grants.set(script.code, { challenge: q.code_challenge, redirectUri: redirect });
    if (script.callback !== "no-code") target.searchParams.set("code", script.code);
    target.searchParams.set("state", script.callback === "wrong-state" ? `${q.state}x` : q.state);
  }
  send(res, 302, "text/plain", "", { location: target.href });
}

function tokenProblems(script, grants, entry) {
  const problems = [];
  const form = new Map();
  for (const part of entry.body.split("&").filter(Boolean)) {
    const at = part.indexOf("=");
    form.set(formDecode(at < 0 ? part : part.slice(0, at)), formDecode(at < 0 ? "" : part.slice(at + 1)));
  }
  if (entry.headers["content-type"] !== "application/x-www-form-urlencoded") problems.push("content-type");
  const grant = form.get("grant_type");
  if (grant === "authorization_code") {
    const issued = grants.get(form.get("code"));
    if (!issued) problems.push("code");
    else {
      if (form.get("redirect_uri") !== issued.redirectUri) problems.push("redirect_uri");
      const verifier = form.get("code_verifier");
      if (issued.challenge !== undefined) {
        if (verifier === undefined || base64url(createHash("sha256").update(verifier).digest()) !== issued.challenge) problems.push("code_verifier");
      } else if (verifier !== undefined) problems.push("unexpected code_verifier");
      grants.delete(form.get("code"));
    }
  } else if (grant === "password") {
    if (form.get("username") !== script.username || form.get("password") !== script.password) problems.push("resource owner");
  } else if (grant === "refresh_token") {
    if (form.get("refresh_token") !== script.refreshToken) problems.push("refresh_token");
  } else if (grant !== "client_credentials") {
    problems.push("grant_type");
  }
  const header = entry.headers.authorization;
  if (script.clientAuth === "basic") {
    const decoded = header?.startsWith("Basic ") ? Buffer.from(header.slice(6), "base64").toString("utf8") : "";
    const colon = decoded.indexOf(":");
    const id = colon < 0 ? "" : formDecode(decoded.slice(0, colon));
    const secret = colon < 0 ? "" : formDecode(decoded.slice(colon + 1));
    if (id !== script.clientId || secret !== script.clientSecret) problems.push("client authentication");
    if (form.has("client_id") || form.has("client_secret")) problems.push("client credentials in the body");
  } else {
    if (header !== undefined) problems.push("unexpected Authorization");
    if (form.get("client_id") !== script.clientId) problems.push("client_id");
    if (script.clientSecret === "" ? form.has("client_secret") : form.get("client_secret") !== script.clientSecret) problems.push("client_secret");
  }
  return problems;
}

export async function startOAuthPeer() {
  const log = [];
  let script = defaultScript();
  const grants = new Map();
  const reset = () => {
    log.length = 0;
    script = defaultScript();
    grants.clear();
  };
  const server = await serveLoopback((req, res, bytes) => {
    const body = bytes.toString("utf8");
    const [path, query = ""] = (req.url ?? "/").split("?");
    if (path === "/__log") return send(res, 200, "application/json", JSON.stringify(log));
    if (path === "/__reset") return reset(), send(res, 200, "application/json", "{}");
    if (path === "/__script") return Object.assign(script, JSON.parse(body)), send(res, 200, "application/json", "{}");
    const entry = { method: req.method, path, url: req.url, headers: req.headers, body };
    log.push(entry);
    if (path === "/authorize" && req.method === "GET") return authorize(script, grants, query, res);
    if (path === "/token" && req.method === "POST") return token(script, grants, entry, res);
    send(res, 404, "text/plain", "not found");
  });
  return { ...server, log, script: (patch) => Object.assign(script, patch), reset };
}

function token(script, grants, entry, res) {
  const problems = tokenProblems(script, grants, entry);
  if (problems.length > 0) {
    return send(res, 400, "application/json", JSON.stringify({ error: "invalid_request", error_description: problems.join(", ") }));
  }
  if (script.tokenAnswer) {
    const { status, contentType, body } = script.tokenAnswer;
    return send(res, status, contentType, body);
  }
  const answer = { access_token: script.accessToken, token_type: "Bearer", expires_in: script.expiresIn };
  if (script.newRefreshToken) answer.refresh_token = script.newRefreshToken;
  send(res, 200, "application/json", JSON.stringify(answer));
}

await runAsProgram(import.meta.url, startOAuthPeer);
