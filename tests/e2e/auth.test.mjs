// Request authorization in the real window with the real host commands, against real peers:
// Digest challenges of every algorithm and qop, Basic only when a 401 asks for it, AWS signatures
// that the peer recomputes, every OAuth 2 grant (the authorization-code grant through the system
// browser and the host's loopback listener, the "browser" being curl), and an API key as gRPC
// metadata.
import assert from "node:assert/strict";
import { createServer } from "node:net";
import { join } from "node:path";
import { after, before, beforeEach, describe, test } from "node:test";
import { Harness } from "./lib/harness.mjs";
import { build } from "./lib/env.mjs";
import { buildRoadsScript } from "./lib/page-script.mjs";
import { startAuthPeer } from "../peers/auth_peer.mjs";
import { startOAuthPeer } from "../peers/oauth_peer.mjs";
import { startPortPeer } from "../peers/processes.mjs";
import { startStandin } from "../standin/standin.mjs";

let H;
let peer;
let oauth;
let standin;
let grpcPeer;

before(async () => {
  peer = await startAuthPeer();
  oauth = await startOAuthPeer();
  standin = await startStandin();
  grpcPeer = await startPortPeer(join(build, "grpc-test-peer"), ["--reflection", "library"]);
  const script = await buildRoadsScript({ cloudApiUrl: standin.apiUrl });
  H = await Harness.start({ browser: true });
  assert.equal(await H.run(`${script}\nreturn typeof window.quelvarRoads;`), "object");
});

after(async () => {
  await H?.stop();
  await peer?.close();
  await oauth?.close();
  await standin?.close();
  await grpcPeer?.stop();
});

const send = (input, auth) => H.run(`return window.quelvarRoads.sendAuthorized(args[0], args[1]);`, input, auth);

function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

describe("Digest", () => {
  beforeEach(() => peer.reset());
  const digest = { mode: "Digest auth", fields: { basicUsername: "u", basicPassword: "p" } };

  test("the answer to an SHA-256 challenge with opaque: two requests, the second answered 200", async () => {
    peer.script({ digest: { challenges: ['Digest realm="r", nonce="n", qop="auth,auth-int", algorithm=SHA-256, opaque="o"'], username: "u", password: "p" } });
    const outcome = await send({ method: "GET", url: `${peer.url}/digest/dir/index.html` }, digest);
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    const { result, hops } = outcome.value;
    assert.equal(result.statusCode, 200, result.bodyText);
    assert.equal(result.sentVia, "local");
    assert.equal(peer.log.length, 2);
    assert.equal(peer.log[0].headers.authorization, undefined);
    assert.match(
      peer.log[1].headers.authorization,
      /^Digest username="u", realm="r", nonce="n", uri="\/digest\/dir\/index\.html", algorithm=SHA-256, response="[0-9a-f]{64}", opaque="o", qop=auth, nc=00000001, cnonce="[0-9a-f]{32}"$/,
    );
    assert.deepEqual(hops.map((h) => h.statusCode), [401, 200]);
    assert.equal(result.durationMs, hops[0].durationMs + hops[1].durationMs);
  });

  const cases = [
    ["MD5 without qop", ['Digest realm="r", nonce="n1"'], "GET", "", /algorithm=MD5, response="[0-9a-f]{32}"$/],
    ["MD5-sess with auth", ['Digest realm="r", nonce="n2", algorithm=MD5-sess, qop="auth"'], "GET", "", /algorithm=MD5-sess, .*qop=auth,/],
    ["auth-int over the body", ['Digest realm="r", nonce="n3", algorithm=SHA-256-sess, qop="auth-int"'], "POST", "a=1&b=2", /algorithm=SHA-256-sess, .*qop=auth-int,/],
    ["userhash", ['Digest realm="r", nonce="n4", algorithm=SHA-256, qop=auth, userhash=true'], "GET", "", /^Digest username="[0-9a-f]{64}", .*userhash=true$/],
    ["several challenges in one header", ['Digest realm="r", nonce="x", qop="auth-conf", Digest realm="r", nonce="n5", qop=auth'], "GET", "", /nonce="n5"/],
    ["several headers", ['Basic realm="b"', 'Digest realm="r", nonce="n6"'], "GET", "", /nonce="n6"/],
    ["an escaped realm with a comma", ['Digest realm="a \\"q\\", b", nonce="n7", qop=auth'], "GET", "", /realm="a \\"q\\", b"/],
  ];
  for (const [name, challenges, method, body, shape] of cases) {
    test(`answers ${name}`, async () => {
      peer.script({ digest: { challenges, username: "u", password: "p" } });
      const outcome = await send({ method, url: `${peer.url}/digest/item?x=1`, bodyText: body }, digest);
      assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
      assert.equal(outcome.value.result.statusCode, 200, outcome.value.result.bodyText);
      assert.equal(peer.log.length, 2);
      assert.match(peer.log[1].headers.authorization, shape);
      assert.equal(peer.log[1].body, body);
    });
  }

  test("a challenge offering only auth-conf leaves the 401 after one request", async () => {
    peer.script({ digest: { challenges: ['Digest realm="r", nonce="n", qop="auth-conf"'], username: "u", password: "p" } });
    const outcome = await send({ method: "GET", url: `${peer.url}/digest/x` }, digest);
    assert.equal(outcome.value.result.statusCode, 401);
    assert.equal(peer.log.length, 1);
  });

  test("a wrong password is answered once and the second 401 is the result", async () => {
    peer.script({ digest: { challenges: ['Digest realm="r", nonce="n", qop=auth'], username: "u", password: "other" } });
    const outcome = await send({ method: "GET", url: `${peer.url}/digest/x` }, digest);
    assert.equal(outcome.value.result.statusCode, 401);
    assert.equal(JSON.parse(outcome.value.result.bodyText).reason, "wrong response");
    assert.equal(peer.log.length, 2);
  });
});

describe("NTLM authentication as Basic on a Basic challenge", () => {
  beforeEach(() => peer.reset());
  const ntlm = { mode: "NTLM authentication", fields: { basicUsername: "user", basicPassword: "pass" } };

  test("a 401 offering only NTLM is the answer; no credentials go out", async () => {
    peer.script({ basic: { challenges: ["NTLM"], username: "user", password: "pass" } });
    const outcome = await send({ method: "GET", url: `${peer.url}/challenge/x` }, ntlm);
    assert.equal(outcome.value.result.statusCode, 401);
    assert.equal(peer.log.length, 1);
    assert.equal(peer.log[0].headers.authorization, undefined);
  });

  test("a 401 offering NTLM and Basic gets one second request with Basic", async () => {
    peer.script({ basic: { challenges: ["NTLM", 'Basic realm="x"'], username: "user", password: "pass" } });
    const outcome = await send({ method: "GET", url: `${peer.url}/challenge/x` }, ntlm);
    assert.equal(outcome.value.result.statusCode, 200);
    assert.deepEqual(peer.log.map((e) => e.headers.authorization), [undefined, "Basic dXNlcjpwYXNz"]);
  });
});

describe("AWS Signature Version 4", () => {
  beforeEach(() => peer.reset());
  const credentials = { accessKeyId: "AKID", secretAccessKey: "secret/key+1", region: "eu-central-1", service: "execute-api", sessionToken: "" };
  const aws = (service, fields = {}) => ({
    mode: "AWS signature",
    fields: { awsAccessKeyId: "AKID", awsSecretAccessKey: "{{secret}}", awsRegion: "eu-central-1", awsService: service, ...fields },
    variables: { secret: "secret/key+1", sts: "session-token" },
  });

  test("a POST signed for execute-api with a session token; the user's x-amz-date is replaced", async () => {
    peer.script({ aws: { ...credentials, sessionToken: "session-token" } });
    const outcome = await send(
      {
        method: "POST",
        url: `${peer.url}/aws/items?b=2&a=x+y`,
        headers: [
          { name: "x-amz-date", value: "19990101T000000Z" },
          { name: "Content-Type", value: "application/json" },
          { name: "X-Amz-Meta-Tag", value: "  one   two " },
        ],
        bodyText: '{"n":1}',
      },
      aws("execute-api", { awsSessionToken: "{{sts}}" }),
    );
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    assert.equal(outcome.value.result.statusCode, 200, outcome.value.result.bodyText);
    const names = outcome.value.sentHeaders.map((h) => h.name);
    assert.deepEqual(names.slice(-3), ["X-Amz-Date", "X-Amz-Security-Token", "Authorization"]);
    assert.equal(names.includes("x-amz-date"), false);
    assert.equal(peer.log.length, 1);
    assert.equal(peer.log[0].headers["x-amz-security-token"], "session-token");
  });

  for (const service of ["s3", "execute-api"]) {
    test(`a path with an encoded blank and a query to sort, for ${service}`, async () => {
      peer.script({ aws: { ...credentials, service } });
      const outcome = await send({ method: "GET", url: `${peer.url}/aws/my%20file/it's?z=1&a=%2A&a=!` }, aws(service));
      assert.equal(outcome.value.result.statusCode, 200, outcome.value.result.bodyText);
    });
  }

  test("a signature made with another secret is refused by the peer", async () => {
    peer.script({ aws: { ...credentials, secretAccessKey: "the real one" } });
    const outcome = await send({ method: "GET", url: `${peer.url}/aws/x` }, aws("execute-api"));
    assert.equal(outcome.value.result.statusCode, 403);
    assert.equal(JSON.parse(outcome.value.result.bodyText).reason, "signature mismatch");
  });

  test("an unresolved secret fails the send and nothing reaches the peer", async () => {
    const outcome = await send({ method: "GET", url: `${peer.url}/aws/x` }, { ...aws("execute-api"), variables: {} });
    assert.deepEqual(outcome, {
      ok: false,
      error: { type: "error", name: "Error", text: "Add {{secret}} to the environment, or replace it, before sending an AWS-signed request." },
    });
    const defaults = await send(
      { method: "GET", url: `${peer.url}/aws/x` },
      { mode: "AWS signature", fields: { awsAccessKeyId: "AKID" }, variables: {} },
    );
    assert.equal(defaults.error.text, "Add {{awsSecretAccessKey}} to the environment, or replace it, before sending an AWS-signed request.");
    assert.equal(peer.log.length, 0);
  });
});

describe("inheritance and API keys", () => {
  beforeEach(() => peer.reset());
  const scope = (mode, auth = {}) => JSON.stringify({ auth: { mode, ...auth } });

  test("an inheriting request under a Basic folder sends the folder's header; under an unknown mode none", async () => {
    const basic = await send(
      { method: "GET", url: `${peer.url}/echo` },
      { mode: "Inherit auth", scopes: [scope("Bearer token", { bearerToken: "c" }), scope("Basic auth", { basicUsername: "a", basicPassword: "b" })] },
    );
    assert.equal(basic.ok, true, JSON.stringify(basic.error));
    const unknown = await send(
      { method: "GET", url: `${peer.url}/echo` },
      { mode: "Inherit auth", scopes: [scope("Basic auth", { basicUsername: "a", basicPassword: "b" }), scope("Kerberos")] },
    );
    assert.equal(unknown.ok, true, JSON.stringify(unknown.error));
    assert.deepEqual(peer.log.map((e) => e.headers.authorization), ["Basic YTpi", undefined]);
  });

  test("an API key in the query follows the request's own parameters", async () => {
    const outcome = await send(
      { method: "GET", url: `${peer.url}/echo?page=2` },
      { mode: "API key", fields: { apiKeyName: "api key", apiKeyValue: "{{k}}", apiKeyPlacement: "query" }, variables: { k: "s&1" } },
    );
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    assert.equal(peer.log[0].url, "/echo?page=2&api%20key=s%261");
  });

  test("an API key name the host refuses shows the host's own text", async () => {
    const outcome = await send({ method: "GET", url: `${peer.url}/echo` }, { mode: "API key", fields: { apiKeyName: "bad name", apiKeyValue: "v" } });
    assert.equal(outcome.ok, false);
    const direct = await H.invoke("execute_http", {
      request: { method: "GET", url: `${peer.url}/echo`, headers: [{ name: "bad name", value: "v" }], bodyBase64: "", timeoutMs: 0, disableRedirects: false, skipTlsVerification: false },
    });
    assert.equal(direct.ok, false);
    assert.equal(outcome.error.text, direct.error);
    assert.equal(peer.log.length, 0);
  });

  test("gRPC: an API key placed in the query reaches the peer as metadata", async () => {
    const source = {
      url: `grpc://${grpcPeer.target}/demo.Echo/Unary`,
      body: '{"text":"hi"}',
      metadata: [],
      validateTlsCertificates: true,
      grpc: { serviceName: "", methodName: "", plaintext: true, tlsServerName: "", emitDefaultValues: false, useReflection: true, serviceDefinition: "", timeoutMs: 10000, maxResponseMessageMb: 0 },
    };
    const outcome = await H.run(
      `return window.quelvarRoads.executeGrpcWithAuth(args[0], args[1]);`,
      source,
      { mode: "API key", fields: { apiKeyName: "X-Api-Key", apiKeyValue: "{{key}}", apiKeyPlacement: "query" }, variables: { key: "k-9" } },
    );
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    assert.equal(outcome.value.statusCode, 0, outcome.value.errorMessage);
    assert.deepEqual(outcome.value.metadata.filter((m) => m.name === "echo-x-api-key"), [{ name: "echo-x-api-key", value: "k-9" }]);
  });
});

describe("OAuth 2 token", () => {
  let callbackUrl;
  beforeEach(async () => {
    oauth.reset();
    callbackUrl = `http://127.0.0.1:${await freePort()}/callback`;
    oauth.script({ redirectUri: callbackUrl });
  });
  const settings = (patch) => ({
    grantType: "authorization_code",
    tokenUrl: `${oauth.url}/token`,
    clientId: "{{clientId}}",
    clientSecret: "{{clientSecret}}",
    scope: "",
    audience: "",
    username: "",
    password: "",
    clientAuth: "basic",
    authUrl: `${oauth.url}/authorize`,
    callbackUrl,
    usePkce: true,
    refreshToken: "",
    expiresAt: 0,
    ...patch,
  });
  const variables = { clientId: "cid", clientSecret: "csecret" };
  const getToken = (s, v = variables) => H.run(`return window.quelvarRoads.getToken(args[0], args[1]);`, s, v);
  const tokenCalls = () => oauth.log.filter((e) => e.path === "/token");

  test("authorization code: the system browser signs in, the loopback listener takes the code", async () => {
    const outcome = await getToken(settings({ callbackUrl }));
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    const [call] = tokenCalls();
    const encoded = encodeURIComponent(callbackUrl);
    assert.match(call.body, new RegExp(`^grant_type=authorization_code&code=C&redirect_uri=${encoded.replace(/\./g, "\\.")}&code_verifier=[A-Za-z0-9_-]{43}$`));
    assert.equal(call.headers.authorization, `Basic ${Buffer.from("cid:csecret").toString("base64")}`);
    assert.equal(outcome.value.bearerToken, "at-1");
    assert.equal(outcome.value.oauth2.refreshToken, "rt-1");
    assert.equal(outcome.value.oauth2.clientId, "{{clientId}}");
    assert.equal(outcome.value.message, "New access token saved to this request.");
    const label = await H.run(`return window.quelvarRoads.expiryLabel(args[0], Date.now());`, outcome.value.oauth2.expiresAt);
    assert.equal(label, "Expires in 60 min");
    // The system's browser was asked to open the authorization address.
    assert.ok(H.recorded().some((line) => line.startsWith(`http ${oauth.url}/authorize?response_type=code&client_id=cid&`)), H.recorded().join("\n"));
  });

  test("a state changed by the server fails, and the token endpoint hears nothing", async () => {
    oauth.script({ callback: "wrong-state" });
    const outcome = await getToken(settings());
    assert.equal(outcome.error.text, "The callback state does not match this sign-in.");
    assert.deepEqual(tokenCalls(), []);
  });

  test("a refusal redirect shows the provider's error and description", async () => {
    oauth.script({ callback: "error", error: "access_denied", errorDescription: "no" });
    const outcome = await getToken(settings());
    assert.equal(outcome.error.text, "The provider refused: access_denied: no");
  });

  test("client credentials in the body with an empty secret", async () => {
    oauth.script({ clientAuth: "body", clientSecret: "" });
    const outcome = await getToken(settings({ grantType: "client_credentials", clientAuth: "body", clientSecret: "", scope: "a, b" }));
    assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
    const [call] = tokenCalls();
    assert.equal(call.body, "grant_type=client_credentials&scope=a+b&client_id=cid");
    assert.equal(call.headers.accept, "application/json");
    assert.equal(call.headers.authorization, undefined);
  });

  test("a 200 form answer holding an error fails with it", async () => {
    oauth.script({ tokenAnswer: { status: 200, contentType: "application/x-www-form-urlencoded", body: "error=invalid_client&error_description=bad" } });
    const outcome = await getToken(settings({ grantType: "client_credentials" }));
    assert.equal(outcome.error.text, "Token request failed (200): invalid_client: bad");
  });

  test("password and refresh token grants", async () => {
    oauth.script({ username: "ann", password: "pw", newRefreshToken: "" });
    const password = await getToken(settings({ grantType: "password", username: "ann", password: "pw", refreshToken: "keep" }));
    assert.equal(password.ok, true, JSON.stringify(password.error));
    assert.equal(password.value.oauth2.refreshToken, "keep");
    oauth.script({ refreshToken: "keep", newRefreshToken: "next" });
    const refreshed = await getToken(settings({ grantType: "refresh_token", refreshToken: "keep" }));
    assert.equal(refreshed.ok, true, JSON.stringify(refreshed.error));
    assert.equal(refreshed.value.oauth2.refreshToken, "next");
    assert.deepEqual(tokenCalls().map((c) => c.body), ["grant_type=password&username=ann&password=pw", "grant_type=refresh_token&refresh_token=keep"]);
  });

  test("an unresolved client id stops before anything is sent", async () => {
    const outcome = await getToken(settings({ grantType: "client_credentials" }), {});
    assert.equal(outcome.error.text, "Add {{clientId}} to the environment, or replace it, before getting a token.");
    assert.deepEqual(oauth.log, []);
  });

  test("through the server road when the preference says so", async () => {
    await H.run(`localStorage.setItem("quelvar.desktop.sendVia", "server"); return true;`);
    standin.reset();
    try {
      const outcome = await getToken(settings({ grantType: "client_credentials" }));
      assert.equal(outcome.ok, true, JSON.stringify(outcome.error));
      assert.equal(standin.callsTo("ExecuteHttpRequest").length, 1);
      assert.equal(tokenCalls().length, 1);
    } finally {
      await H.run(`localStorage.removeItem("quelvar.desktop.sendVia"); return true;`);
    }
  });
});
