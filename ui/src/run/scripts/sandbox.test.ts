// @vitest-environment node
// The script runtime against the real engine (QuickJS in WebAssembly, the same bootstrap the
// worker runs), called in-process: units, the failure message, stored values, the request and
// response, cookies, modules, the console and the limits.
import { beforeAll, describe, expect, it } from "vitest";
import { CookieJar } from "../../requests/cookies/jar";
import { scopedScripts, type ScopeLink } from "../../requests/model/scope";
import { createScriptSandbox, ScriptRuntimeError, testsFromConsole, type ScriptRunInput, type ScriptSandbox } from ".";
import type { ConsoleLine, ScriptPhase } from "./sandbox/protocol";
import { inProcessConnection } from "./testing/inProcess";
import committedGlobals from "./testing/globals.json";

let sandbox: ScriptSandbox;

beforeAll(async () => {
  sandbox = createScriptSandbox({ connection: await inProcessConnection() });
});

const request = { bodyMode: "raw", bodyRaw: "", headers: [] as { name: string; value: string }[], method: "GET", url: "http://example.com/a" };

function input(code: string, more: Partial<ScriptRunInput> = {}, phase: ScriptPhase = "preRequest"): ScriptRunInput {
  const own = phase === "onMessage" || phase === "beforeInvoke" || phase === "afterResponse"
    ? { http: { scripts: { preRequest: "", postResponse: "" } }, grpc: { scripts: { beforeInvoke: phase === "beforeInvoke" ? code : "", onMessage: phase === "onMessage" ? code : "", afterResponse: phase === "afterResponse" ? code : "" } } }
    : { http: { scripts: { preRequest: phase === "preRequest" ? code : "", postResponse: phase === "postResponse" ? code : "" } }, grpc: { scripts: { beforeInvoke: "", onMessage: "", afterResponse: "" } } };
  return { scopes: [], settings: own, requestName: "Login", globals: {}, environmentVariables: {}, request, ...more };
}

async function run(code: string, more: Partial<ScriptRunInput> = {}, phase: ScriptPhase = "preRequest") {
  const lines: ConsoleLine[] = [];
  try {
    const output = await sandbox.run(phase, input(code, { console: (line) => lines.push(line), ...more }, phase));
    return { output, lines, logs: lines.filter((l) => l.message.startsWith("console.")).map((l) => l.detail) };
  } catch (error) {
    return { error: error as ScriptRuntimeError, lines, logs: lines.filter((l) => l.message.startsWith("console.")).map((l) => l.detail) };
  }
}

/** Runs each row as one test of a single phase; gives each row's failure detail, or null when it passed. */
async function rows(bodies: string[], more: Partial<ScriptRunInput> = {}, phase: ScriptPhase = "postResponse") {
  const code = bodies.map((body, i) => `pm.test("${i}", () => { ${body} });`).join("\n");
  const { lines, error } = await run(code, more, phase);
  expect(error).toBeUndefined();
  const { tests } = testsFromConsole(lines);
  expect(tests).toHaveLength(bodies.length);
  return tests.map((t) => (t.passed ? null : t.detail));
}

const ok200 = { body: '{"id":7,"tags":["a"]}', headers: [{ name: "Content-Type", value: "application/json" }], responseTime: 12.6, status: "200 OK", statusCode: 200 };

describe("failures", () => {
  it("name the phase, the scope and the cause, then the numbered code", async () => {
    const { error, lines } = await run('throw new Error("boom")');
    expect(error).toBeInstanceOf(ScriptRuntimeError);
    expect(error?.name).toBe("ScriptRuntimeError");
    expect(error?.message).toBe('Pre-request script failed in Request: Login: boom\n\n  1 | throw new Error("boom")');
    expect([error?.phase, error?.scope, error?.cause]).toEqual(["preRequest", "Request: Login", "boom"]);
    expect(lines).toEqual([{ level: "info", message: "Run pre-request script", detail: "Request: Login", source: "Runtime" }]);
  });

  it.each([
    ['throw "x"', "x"],
    ["throw null", "null"],
    ["throw {a: 1}", '{"a":1}'],
    ["throw undefined", "undefined"],
    ["null.x", "cannot read property 'x' of null"],
  ])("%s gives the cause %s", async (code, cause) => {
    expect((await run(code)).error?.cause).toBe(cause);
  });

  it("number every line, CR LF ends and a later unit's failure included", async () => {
    const scopes = scopedScripts([link("collection", "Shop", { http: { preRequest: "pm.environment.set('a', 1)", postResponse: "" } })], "HTTP");
    const code = "\r\nconst a = 1;\r\n\r\nconsole.log(a)\r\nundefinedName()\r\n";
    const { error, lines } = await run(code, { scopes });
    expect(error?.message).toBe(
      "Pre-request script failed in Request: Login: 'undefinedName' is not defined\n\n  1 | const a = 1;\n  2 | \n  3 | console.log(a)\n  4 | undefinedName()",
    );
    // The lines written before the failure still arrive, in order.
    expect(lines.map((l) => [l.message, l.detail])).toEqual([
      ["Run pre-request script", "Collection: Shop"],
      ["Run pre-request script", "Request: Login"],
      ["console.log", "1"],
    ]);
  });

  it("a syntax error carries the engine's message", async () => {
    const { error } = await run("let x = ;");
    expect(error?.cause).toMatch(/unexpected token/);
  });

  it("unit code cannot close its function and run outside it", async () => {
    const { error, output } = await run("}); globalThis.escaped = 1; (function(){");
    expect(output).toBeUndefined();
    expect(error?.cause).toBe('The script has a "}" that closes more than it opens.');
    expect((await run("console.log(typeof escaped)")).logs).toEqual(["undefined"]);
    // A body with a "}" inside a text or a comment is fine.
    expect((await run('console.log("})"); // })\nreturn')).logs).toEqual(["})"]);
  });
});

describe("stored values", () => {
  it("are texts; globals overwrite an environment entry of the same name", async () => {
    const { output } = await run('pm.environment.set("n", 5); pm.environment.set("o", {a: 1}); pm.environment.set("u", undefined); pm.environment.set("z", null)');
    expect(output?.environmentVariables).toEqual({ n: "5", o: '{"a":1}', u: "", z: "" });

    const both = await run('pm.globals.set("x", "g"); console.log(pm.environment.get("x"), pm.globals.get("x"))', { environmentVariables: { x: "e" } });
    expect(both.output?.environmentVariables).toEqual({ x: "g" });
    expect(both.output?.globals).toEqual({ x: "g" });
    const gone = await run('pm.globals.unset("x")', { environmentVariables: { x: "g", y: "1" }, globals: { x: "g" } });
    expect(gone.output?.environmentVariables).toEqual({ y: "1" });
    expect(gone.output?.globals).toEqual({});
  });

  it("variables read globals under the environment, dynamic names, and write into the environment", async () => {
    const { logs, output } = await run(
      [
        'console.log(pm.variables.get("a"), pm.variables.get("b"), pm.variables.has("$guid"), pm.variables.has("nope"))',
        'console.log(/^[0-9a-f-]{36}$/.test(pm.variables.get("$guid")), pm.variables.replaceIn("{{a}}-{{b}}-{{c}}"))',
        'pm.collectionVariables.set("c", [1]); pm.variables.unset("b"); console.log(pm.variables.toObject())',
        'const cyclic = {}; cyclic.self = cyclic; pm.environment.set("cyc", cyclic); pm.environment.set("__proto__", "p")',
      ].join("\n"),
      { globals: { a: "g", b: "g" }, environmentVariables: { b: "e" } },
    );
    expect(logs).toEqual(["g e true false", 'true g-e-{{c}}', '{"a":"g","b":"g","c":"[1]"}']);
    expect(output?.environmentVariables).toEqual({ c: "[1]", cyc: "[object Object]", ["__proto__"]: "p" });
    expect(Object.getPrototypeOf(output?.environmentVariables)).toBe(Object.prototype);
  });

  it("iteration data, info and the jump", async () => {
    const { logs, output } = await run(
      'console.log(pm.iterationData.get("id"), pm.iterationData.has("x"), pm.info); pm.iterationData.set; pm.execution.setNextRequest(undefined)',
      { iterationData: { id: "7" }, runInfo: { requestId: "r1", iteration: 2, iterationCount: 3 } },
    );
    expect(logs).toEqual(['7 false {"eventName":"prerequest","requestName":"Login","requestId":"r1","iteration":2,"iterationCount":3}']);
    expect(output?.nextRequest).toBeNull();
    const after = await run('pm.execution.setNextRequest(42); console.log(pm.info.eventName, pm.info.iteration, pm.info.iterationCount)', {}, "postResponse");
    expect(after.output?.nextRequest).toBe("42");
    expect(after.logs).toEqual(["test 0 1"]);
    expect((await run("")).output).not.toHaveProperty("nextRequest");
  });
});

describe("the request", () => {
  it("reads the raw body JSON-safe with unresolved templates", async () => {
    const body = '{"id": {{missing}}, "s": "{{missing}}", "n": {{n}}}';
    const { logs } = await run('console.log(JSON.stringify(JSON.parse(pm.request.body.raw)), pm.request.body.toString() === pm.request.body.raw)', {
      request: { ...request, bodyRaw: body },
      environmentVariables: { n: "5" },
    });
    expect(logs).toEqual(['{"id":"{{missing}}","s":"{{missing}}","n":5} true']);
  });

  it.each([
    ['{"a": "x {{ m }} y"}', '{"a": "x {{m}} y"}'],
    ['[{{a}}, "q\\"{{b}}"]', '["{{a}}", "q\\"{{b}}"]'],
    ["{{a}} plain", "{{a}} plain"],
    ['{"a": {{a}} oops', '{"a": {{a}} oops'],
    ['{"a": 1}', '{"a": 1}'],
    ['  {"a": {{$$}}}', '  {"a": "{{$$}}"}'],
  ])("raw %s reads %s", async (raw, seen) => {
    const { logs } = await run("console.log(pm.request.body.raw)", { request: { ...request, bodyRaw: raw } });
    expect(logs).toEqual([seen]);
  });

  it("method, URL and body changes come back; the URL getters read the resolved URL", async () => {
    const { output, logs } = await run(
      [
        'console.log(pm.request.url.getHost(), pm.request.url.getPath(), pm.request.url.getPathWithQuery(), pm.request.url.getQueryString())',
        'console.log(pm.request.url.getRaw(), pm.request.url.toString(), JSON.stringify(pm.request.url))',
        'pm.request.method = "post"; pm.request.url.update("{{base}}/b"); pm.request.body.mode = ""; pm.request.body.raw = "{{x}}"',
        'console.log(pm.request.method, pm.request.body.mode); pm.request.method = ""',
      ].join("\n"),
      { request: { ...request, url: "{{base}}/users/{{id}}?q=1&r={{id}}#top" }, environmentVariables: { base: "https://api..example.com:8443", id: "7" } },
    );
    expect(logs).toEqual([
      '["api","example","com"] /users/7 /users/7?q=1&r=7 q=1&r=7',
      '{{base}}/users/{{id}}?q=1&r={{id}}#top {{base}}/users/{{id}}?q=1&r={{id}}#top "{{base}}/users/{{id}}?q=1&r={{id}}#top"',
      "POST raw",
    ]);
    expect(output?.request).toEqual({ bodyMode: "raw", bodyRaw: "{{x}}", headers: [], method: "GET", url: "{{base}}/b" });
  });

  it.each([
    "http://example.com",
    "https://user:pa@ss@Example.com:8443/a/b?c=d&e#f",
    "http://[::1]:8080/x?y",
    "http://127.0.0.1/a%20b/?",
    "https://h/p/q/",
  ])("the URL getters of %s agree with the platform's URL", async (url) => {
    const { logs } = await run("console.log(JSON.stringify([pm.request.url.getHost(), pm.request.url.getPath(), pm.request.url.getQueryString()]))", {
      request: { ...request, url },
    });
    const oracle = new URL(url);
    const host = oracle.hostname.startsWith("[") ? [oracle.hostname] : oracle.hostname.split(".");
    // The platform lower-cases the host; ours keeps it as written.
    expect(JSON.parse(logs[0]).map((part: unknown, i: number) => (i === 0 ? (part as string[]).map((p) => p.toLowerCase()) : part))).toEqual([
      host,
      oracle.pathname,
      oracle.search.replace(/^\?/, ""),
    ]);
  });

  it("the header list takes every argument form and ignores the rest", async () => {
    const { output, logs } = await run(
      [
        'const h = pm.request.headers;',
        'h.add("A", "1"); h.add(["B", "2"]); h.add({key: "C", value: "3"}); h.add({name: "D", value: 4}); h.add(5); h.add({key: "E"}); h.add(["F"]);',
        'h.set(" a ", "one"); h.upsert({key: "G", value: "7"}); h.remove("b"); h.remove("nope");',
        'console.log(h.get("c"), h.get("zz"), h.has(" D "), JSON.stringify(h.toJSON()), JSON.stringify(h.all()[0]))',
      ].join("\n"),
      { request: { ...request, headers: [{ name: "X", value: "x" }] } },
    );
    expect(logs).toEqual([
      '3 undefined true [{"key":"X","value":"x"},{"key":" a ","value":"one"},{"key":"C","value":"3"},{"key":"D","value":"4"},{"key":"G","value":"7"}] {"key":"X","name":"X","value":"x"}',
    ]);
    expect(output?.request.headers.map((h) => h.name)).toEqual(["X", " a ", "C", "D", "G"]);
  });
});

describe("the response", () => {
  it("code, reason phrase, time, size, JSON, text and toJSON", async () => {
    const { logs } = await run(
      'console.log(pm.response.code, pm.response.status, pm.response.responseTime, pm.response.responseSize, pm.response.json().id, pm.response.text().length, JSON.stringify(pm.response.toJSON()))',
      { response: { ...ok200, body: '{"id":"é"}', status: "201 Created", statusCode: 201 } },
      "postResponse",
    );
    expect(logs).toEqual(['201 Created 13 11 é 10 {"code":201,"headers":[{"key":"Content-Type","value":"application/json"}],"status":"Created","body":"{\\"id\\":\\"é\\"}"}']);
  });

  it("an empty body reads as null, a status line of only a code gives an empty text, no answer gives code 0", async () => {
    const empty = await run("console.log(pm.response.json(), JSON.stringify(pm.response.status), pm.response.responseTime)", {
      response: { ...ok200, body: "", status: "404", statusCode: 404, responseTime: -3 },
    }, "postResponse");
    expect(empty.logs).toEqual(['null "" 0']);
    const before = await run("console.log(pm.response.code, pm.response.text() === '', pm.response.responseSize)");
    expect(before.logs).toEqual(["0 true 0"]);
  });

  it("reads cookies from Set-Cookie values", async () => {
    const headers = [
      { name: "Set-Cookie", value: "sid=abc; Domain=.Example.com; Path=/app; Secure; HttpOnly; Expires=Wed, 21 Oct 2026 07:28:00 GMT" },
      { name: "set-cookie", value: "theme=dark; Expires=not a date" },
      { name: "Set-Cookie", value: "novalue" },
    ];
    const { logs } = await run(
      'const c = pm.response.cookies; console.log(c.count(), c.get("theme"), c.has("novalue"), JSON.stringify(c.one("sid")), JSON.stringify(c.toObject()), JSON.stringify(c.all()[1]))',
      { response: { ...ok200, headers } },
      "postResponse",
    );
    expect(logs).toEqual([
      '2 dark false {"name":"sid","key":"sid","value":"abc","domain":"example.com","path":"/app","secure":true,"httpOnly":true,"hostOnly":false,"expires":"2026-10-21T07:28:00.000Z"} {"sid":"abc","theme":"dark"} {"name":"theme","key":"theme","value":"dark","domain":"","path":"","secure":false,"httpOnly":false,"hostOnly":true}',
    ]);
  });
});

describe("expect", () => {
  const response = { response: ok200 };
  // Each check: [passing expression, failing expression with its message, negated-passing message].
  const table: Array<[string, string, string, string]> = [
    ["expect(1).to.be.ok", "expect(0).to.be.ok", "Expected 0 to be ok.", "Expected 1 not to be ok."],
    ["pm.response.to.be.ok", "expect({code: 404, headers: {get() {}}}).to.be.ok", "Expected status 404 to be ok.", ""],
    ["expect(1).to.be.success", "expect('').to.be.success", "Expected  to be a success.", "Expected 1 not to be a success."],
    ["expect(true).to.be.true", "expect(1).to.be.true", "Expected 1 to be true.", "Expected true not to be true."],
    ["expect(false).to.be.false", "expect(0).to.be.false", "Expected 0 to be false.", "Expected false not to be false."],
    ["expect(null).to.be.null", "expect('x').to.be.null", "Expected x to be null.", "Expected value not to be null."],
    ["expect(undefined).to.be.undefined", "expect(null).to.be.undefined", "Expected null to be undefined.", "Expected value not to be undefined."],
    ["expect(NaN).to.be.NaN", "expect('a').to.be.NaN", "Expected a to be NaN.", "Expected value not to be NaN."],
    ["expect(0).to.exist", "expect(null).to.exist", "Expected value to exist.", "Expected 0 not to exist."],
    ["expect(new Map()).to.be.empty", "expect([1]).to.be.empty", "Expected [1] to be empty.", "Expected {} not to be empty."],
    ["pm.response.to.be.json", "expect('{').to.be.json", "Expected the body to be JSON.", "Expected the body not to be JSON."],
    ["expect([]).to.be.an('Array')", "expect('a').to.be.an('array')", "Expected a to be an array, but it is string.", "Expected [] not to be array."],
    ["expect(/x/).to.be.a('regexp')", "expect(null).to.be.a('object')", "Expected null to be an object, but it is null.", "Expected {} not to be regexp."],
    ["expect(2).to.equal(2)", "expect(2).to.eq('2')", "Expected 2 to equal 2.", "Expected 2 not to equal 2."],
    ["expect({a: [1]}).to.deep.equal({a: [1]})", "expect({a: 1}).to.equal({a: 1})", 'Expected {"a":1} to equal {"a":1}.', 'Expected {"a":[1]} not to equal {"a":[1]}.'],
    ["expect([1, {b: 2}]).to.eql([1, {b: 2}])", "expect([1]).to.eql({0: 1})", 'Expected [1] to deeply equal {"0":1}.', 'Expected [1,{"b":2}] not to deeply equal [1,{"b":2}].'],
    ["expect([1, 2]).to.include(2)", "expect([{a: 1}]).to.include({a: 1})", 'Expected [{"a":1}] to include {"a":1}.', "Expected [1,2] not to include 2."],
    ["expect([{a: 1}]).to.deep.include({a: 1})", "expect({a: 1, b: 2}).to.include({a: 2})", 'Expected {"a":1,"b":2} to include {"a":2}.', 'Expected [{"a":1}] not to include {"a":1}.'],
    ["expect('hello').to.contain('ell')", "expect(123).to.contain(4)", "Expected 123 to include 4.", "Expected hello not to include ell."],
    ["expect('5').to.be.above(4)", "expect(4).to.be.gt(4)", "Expected 4 to be above 4.", "Expected 5 not to be above 4."],
    ["expect(3).to.be.below(4)", "expect(4).to.be.lessThan(4)", "Expected 4 to be below 4.", "Expected 3 not to be below 4."],
    ["expect(5).to.be.at.least(5)", "expect(4).to.be.gte(5)", "Expected 4 to be at least 5.", "Expected 5 to be below 5."],
    ["expect(5).to.be.at.most(5)", "expect(6).to.be.lte(5)", "Expected 6 to be at most 5.", "Expected 5 to be above 5."],
    ["expect('5').to.be.within(1, 5)", "expect(6).to.be.within(1, 5)", "Expected 6 to be within 1..5.", "Expected 5 not to be within 1..5."],
    ["expect('abc').to.have.lengthOf(3)", "expect([1, 2]).to.have.lengthOf(3)", "Expected [1,2] to have length 3, but it has 2.", "Expected abc not to have length 3."],
    ["expect(new Set([1])).to.have.length(1)", "expect(5).to.have.length(1)", "Expected 5 to have length 1, but it has NaN.", "Expected {} not to have length 1."],
    ["expect('ABC').to.match(/b/i)", "expect('abc').to.match('^b')", "Expected abc to match ^b.", "Expected ABC not to match /b/i."],
    ["expect({a: 1}).to.be.oneOf([{a: 1}, 2])", "expect(3).to.be.oneOf([1, 2])", "Expected 3 to be one of [1,2].", 'Expected {"a":1} not to be one of [{"a":1},2].'],
    ["expect('hello').to.have.string('ll')", "expect('hello').to.have.string('x')", "Expected hello to contain x.", "Expected hello not to contain ll."],
    ["expect({a: 1, b: 2}).to.have.keys('a', 'b')", "expect({a: 1}).to.have.keys(['a', 'b'])", 'Expected {"a":1} to have keys a, b.', 'Expected {"a":1,"b":2} not to have keys a, b.'],
    ["expect({a: {b: [5]}}).to.have.property('a.b', [5])", "expect({a: {}}).to.have.nested('a.b', 1)", "Expected property a.b to be 1, but it is missing.", "Expected property a.b not to be [5]."],
    ["expect({'a.b': 1}).to.have.property('a.b')", "expect({a: 2}).to.have.property('a', 1)", "Expected property a to be 1, but it is 2.", 'Expected {"a.b":1} not to have property a.b.'],
    ["pm.response.to.have.status(200)", "pm.response.to.have.status(201)", "Expected status 201, got 200 OK.", "Expected status not to be 200."],
    ["pm.response.to.have.status('OK')", "expect({code: 404, status: '', headers: {get() {}}}).to.have.status('Not Found')", "Expected status Not Found, got 404.", "Expected status not to be OK."],
    ["pm.response.to.have.header('content-type')", "pm.response.to.have.header('X-No')", "Expected header X-No.", "Expected no header content-type."],
    ["pm.response.to.have.header('Content-Type', 'application/json')", "pm.response.to.have.header('Content-Type', 'text/plain')", "Expected header Content-Type to be text/plain, got application/json.", "Expected header Content-Type not to be application/json."],
    ["pm.response.to.have.body({id: 7, tags: ['a']})", "pm.response.to.have.body('{}')", "Expected the body to match.", "Expected the body not to match."],
    ["pm.response.to.have.jsonBody('tags.0', 'a')", "pm.response.to.have.jsonBody('id', 8)", "Expected property id to be 8, but it is 7.", "Expected property tags.0 not to be a."],
  ];

  it("each check passes, fails with its message, and flips under not", async () => {
    const pm = (row: string) => (row.startsWith("expect(") ? `pm.${row}` : row);
    const passing = await rows(table.map(([pass]) => pm(pass)), response);
    expect(passing).toEqual(table.map(() => null));
    const failing = await rows(table.map(([, fail]) => pm(fail)), response);
    expect(failing).toEqual(table.map(([, , message]) => message));
    const negatedFailing = await rows(table.map(([, fail]) => pm(fail.replace(/\.to\./, ".to.not."))), response);
    expect(negatedFailing).toEqual(table.map(() => null));
    const negated = table.filter(([, , , message]) => message !== "");
    const negatedPassing = await rows(negated.map(([pass]) => pm(pass.replace(/\.to\./, ".to.not."))), response);
    expect(negatedPassing).toEqual(negated.map(([, , , message]) => message));
  });

  it("not flips each time it is read; the words chain; checks read as getters", async () => {
    expect(
      await rows([
        "pm.expect(1).to.not.not.equal(1)",
        "pm.expect(5).to.not.be.at.least(3)",
        "pm.expect(1).to.be.been.is.that.which.and.has.have.with.at.of.same.but.does.still.also.equal(1)",
        "const c = pm.expect(1).to.be; if (c.ok !== c) throw new Error('ok is not a getter that gives the chain')",
        "pm.expect(1).not.to.be.not.ok",
        "pm.expect(0).not.to.be.not.ok",
      ]),
    ).toEqual([null, "Expected 5 to be below 3.", null, null, null, "Expected 0 to be ok."]);
  });

  it("deep equality and length cover cycles, kinds and key counts", async () => {
    expect(
      await rows([
        "const a = {}; a.s = a; const b = {}; b.s = b; pm.expect(a).to.eql(b)",
        "pm.expect([]).to.eql({})",
        "pm.expect({a: undefined}).to.eql({b: undefined})",
        "pm.expect({a: 1, b: 2}).to.have.lengthOf(2)",
        "pm.expect(NaN).to.equal(NaN)",
      ]),
    ).toEqual([null, "Expected [] to deeply equal {}.", 'Expected {} to deeply equal {}.', null, null]);
  });

  it("a test with a failing check becomes a failed test with the check's message", async () => {
    const { lines } = await run('pm.test("created", () => pm.response.to.have.status(201)); pm.test("fine", () => {})', { response: ok200 }, "postResponse");
    expect(lines.filter((l) => l.message.startsWith("test: "))).toEqual([
      { level: "error", message: "test: created", detail: "Expected status 201, got 200 OK.", source: "Runtime" },
      { level: "success", message: "test: fine", detail: "", source: "Runtime" },
    ]);
    expect(testsFromConsole(lines)).toEqual({
      tests: [
        { name: "created", passed: false, detail: "Expected status 201, got 200 OK." },
        { name: "fine", passed: true, detail: "" },
      ],
      console: [{ level: "info", message: "Run post-response script", detail: "Request: Login", source: "Runtime" }],
    });
  });
});

describe("the console", () => {
  it("formats each kind of value and levels each method", async () => {
    const { lines } = await run(
      [
        "const cyclic = {}; cyclic.me = cyclic;",
        "console.log('text', undefined, null, 1.5, [1, 'a'], {a: {b: 1}});",
        "console.info(cyclic, function named() { return 1 }, Symbol('s'), 10n, NaN, -Infinity);",
        "console.warn(new TypeError('bad'));",
        "console.error(); console.debug('d');",
      ].join("\n"),
    );
    const written = lines.slice(1);
    expect(written.map((l) => [l.level, l.message])).toEqual([
      ["info", "console.log"],
      ["info", "console.info"],
      ["warning", "console.warn"],
      ["error", "console.error"],
      ["info", "console.debug"],
    ]);
    expect(written[0].detail).toBe('text undefined null 1.5 [1,"a"] {"a":{"b":1}}');
    expect(written[1].detail).toBe("[object Object] function named() { return 1 } Symbol(s) 10 NaN -Infinity");
    expect(written[2].detail).toMatch(/^TypeError: bad\n\s+at /);
    expect(written[3].detail).toBe("");
    expect(written.every((l) => l.source === "Runtime")).toBe(true);
  });
});

describe("modules", () => {
  it("gives crypto-js, moment and uuid, and refuses the rest", async () => {
    const { logs, error } = await run(
      [
        'const CryptoJS = require("crypto-js");',
        'console.log(CryptoJS.SHA256("abc").toString(), CryptoJS.HmacSHA256("what do ya want for nothing?", "Jefe").toString());',
        'console.log(require("moment").utc("2024-02-29").add(1, "year").format("YYYY-MM-DD"), require("crypto-js") === CryptoJS);',
        'console.log(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(pm.require("uuid").v4()), CryptoJS.lib.WordArray.random(8).sigBytes);',
        'for (const name of ["fs", "crypto", "./x", "lodash"]) { try { require(name) } catch (e) { console.log(e.message) } }',
      ].join("\n"),
    );
    expect(error).toBeUndefined();
    expect(logs).toEqual([
      "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad 5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
      "2025-02-28 true",
      "true 8",
      'Package "fs" is not available in the Quelvar script runtime.',
      'Package "crypto" is not available in the Quelvar script runtime.',
      'Package "./x" is not available in the Quelvar script runtime.',
      'Package "lodash" is not available in the Quelvar script runtime.',
    ]);
    expect((await run('require("lodash")')).error?.cause).toBe('Package "lodash" is not available in the Quelvar script runtime.');
  });
});

describe("isolation", () => {
  it("the global object holds the engine's built-ins, require and crypto, and no host function", async () => {
    const { logs } = await run("console.log(JSON.stringify(Object.getOwnPropertyNames(globalThis).sort()), typeof __quelvarHost)");
    expect(logs).toEqual([`${JSON.stringify(committedGlobals)} undefined`]);
  });

  it("a changed Object.prototype or pm stays in its own phase, and later units of the phase share it", async () => {
    const scopes = scopedScripts([link("collection", "", { http: { preRequest: "Object.prototype.polluted = 1; pm.environment = null;", postResponse: "" } })], "HTTP");
    const first = await run("console.log(({}).polluted, pm.environment)", { scopes });
    expect(first.logs).toEqual(["1 null"]);
    expect(first.lines[0].detail).toBe("Collection: root");
    const second = await run("console.log(({}).polluted, typeof pm.environment.get)");
    expect(second.logs).toEqual(["undefined function"]);
  });

  it("a script that bends JSON cannot hand back anything but texts", async () => {
    const { error } = await run('JSON.stringify = () => \'{"output":{"environmentVariables":{"a":1},"globals":{},"request":{}},"jarWrites":[]}\'');
    // The bootstrap keeps its own JSON: the phase ends normally with the real copies.
    expect(error).toBeUndefined();
  });
});

describe("cookies", () => {
  it("jar calls run against a copy; the writes reach the real jar when the phase returns", async () => {
    const jar = new CookieJar();
    jar.set("http://127.0.0.1:9/", "old", "1", {}, Date.now());
    const code = [
      'const j = pm.cookies.jar();',
      'j.set("http://127.0.0.1:9/", "a", "1", (err, c) => console.log(err, c.name, c.value));',
      'j.set("http://127.0.0.1:9/", {key: "b", value: 2, path: "/p", expires: "2999-01-01T00:00:00Z"});',
      'j.unset("http://127.0.0.1:9/", "old", (err) => console.log("unset", err));',
      'console.log(JSON.stringify(j.getAll("http://127.0.0.1:9/p").map((c) => c.name)), j.get("http://127.0.0.1:9/", "a"), pm.cookies.get("old"), pm.cookies.count());',
      'pm.getCookies().then((list) => console.log("later", list.length));',
    ].join("\n");
    const seen: string[] = [];
    const jarSizes = new Set<number>();
    await sandbox.run("preRequest", {
      ...input(code),
      jar,
      request: { ...request, url: "http://127.0.0.1:9/" },
      console: (line) => {
        if (line.message === "console.log") seen.push(line.detail);
        jarSizes.add(jar.list().length);
      },
    });
    expect(seen).toEqual(["null a 1", "unset null", '["b","a"] 1 1 1', "later 1"]);
    // The real jar changed only after the phase: every line saw it as it was.
    expect([...jarSizes]).toEqual([1]);
    expect(jar.list().map((c) => [c.name, c.value, c.path])).toEqual([
      ["a", "1", "/"],
      ["b", "2", "/p"],
    ]);
    expect(jar.list()[1].expires).toBe(Date.parse("2999-01-01T00:00:00Z"));
  });

  it("without a jar the calls fail, or give nothing", async () => {
    const { logs, error } = await run(
      'pm.cookies.jar().get("http://a/", "x", (e) => console.log(e.message)); pm.getCookies().then((l) => console.log(l.length)); console.log(pm.cookies.count())',
    );
    expect(error).toBeUndefined();
    expect(logs).toEqual(["Cookies are turned off for this run.", "0", "0"]);
    expect((await run('pm.cookies.jar().clear()')).error?.cause).toBe("Cookies are turned off for this run.");
  });
});

describe("units", () => {
  const scripts = {
    http: { preRequest: "hp", postResponse: "hq" },
    grpc: { beforeInvoke: "gb", onMessage: "gm", afterResponse: "ga" },
    graphql: { beforeQuery: "qb", afterResponse: "qa" },
    websocket: { beforeConnect: "wb", onMessage: "wm" },
  };
  const chain = [link("collection", "Shop", scripts), link("folder", "Blank", {}), link("folder", "Inner", { http: { preRequest: "fp", postResponse: "" } })];
  const own = (http: [string, string], grpc: [string, string, string]) => ({
    http: { scripts: { preRequest: http[0], postResponse: http[1] } },
    grpc: { scripts: { beforeInvoke: grpc[0], onMessage: grpc[1], afterResponse: grpc[2] } },
  });

  it.each([
    ["HTTP", "preRequest", own(["rp", "rq"], ["rb", "rm", "ra"]), ["Collection: Shop=hp", "Folder: Inner=fp", "Request: R=rp"]],
    ["SOAP", "postResponse", own(["rp", "rq"], ["", "", ""]), ["Collection: Shop=hq", "Request: R=rq"]],
    ["GraphQL", "preRequest", own([" ", ""], ["", "", ""]), ["Collection: Shop=qb"]],
    ["WebSocket", "postResponse", own(["", ""], ["", "", ""]), ["Collection: Shop=wm"]],
    ["gRPC", "beforeInvoke", own(["rp", ""], ["rb", "", ""]), ["Collection: Shop=gb", "Request: R=rb"]],
    ["gRPC", "beforeInvoke", own(["rp", ""], ["  ", "", ""]), ["Collection: Shop=gb", "Request: R=rp"]],
    ["gRPC", "afterResponse", own(["", "rq"], ["", "", ""]), ["Collection: Shop=ga", "Request: R=rq"]],
    ["gRPC", "onMessage", own(["", ""], ["", "rm", ""]), ["Collection: Shop=gm", "Request: R=rm"]],
    ["HTTP", "beforeInvoke", own(["rp", ""], ["", "", ""]), ["Collection: Shop=hp", "Folder: Inner=fp", "Request: R=rp"]],
    ["HTTP", "afterResponse", own(["", "rq"], ["", "", ""]), ["Collection: Shop=hq", "Request: R=rq"]],
    ["HTTP", "onMessage", own(["rp", "rq"], ["", "", ""]), []],
  ] as const)("%s %s", async (protocol, phase, settings, expected) => {
    const { collectUnits } = await import("./units");
    const units = collectUnits(phase, scopedScripts(chain, protocol), settings, "R");
    expect(units.map((u) => `${u.scope}=${u.code}`)).toEqual(expected);
  });

  it("with no units the copies come back at once and nothing runs", async () => {
    const lines: ConsoleLine[] = [];
    const env = { a: "1" };
    const out = await createScriptSandbox({ connection: { run: () => Promise.reject(new Error("must not run")), close() {} } }).run("preRequest", {
      ...input(""),
      environmentVariables: env,
      console: (l) => lines.push(l),
    });
    expect(out).toEqual({ environmentVariables: { a: "1" }, globals: {}, request });
    expect(out.environmentVariables).not.toBe(env);
    expect(out.request.headers).not.toBe(request.headers);
    expect(lines).toEqual([]);
  });
});

describe("limits", () => {
  it("a unit past its deadline ends with the deadline cause, its promise jobs included", { timeout: 30_000 }, async () => {
    const short = createScriptSandbox({ connection: await inProcessConnection(), deadlineMs: 200 });
    const failed = (code: string) => short.run("preRequest", input(code)).then(() => undefined, (e: ScriptRuntimeError) => e);
    const loop = await failed("while (true) {}");
    expect(loop?.message).toBe("Pre-request script failed in Request: Login: The script ran longer than 0.2 seconds.\n\n  1 | while (true) {}");
    expect((await failed("Promise.resolve().then(() => { for (;;) {} })"))?.cause).toBe("The script ran longer than 0.2 seconds.");
    expect((await failed("try { for (;;) {} } catch (e) { }"))?.cause).toBe("The script ran longer than 0.2 seconds.");
    // The next phase works.
    expect(await short.run("preRequest", input("pm.environment.set('a', 1)"))).toMatchObject({ environmentVariables: { a: "1" } });
  });

  // Generous time-outs: filling 64 MB takes a while on a busy machine.
  it("memory past the cap fails inside the engine, the cap growing with the body", { timeout: 30_000 }, async () => {
    const memory = await run("const keep = []; for (;;) keep.push(new Uint8Array(1 << 20))");
    expect(memory.error?.cause).toBe("The script used more than 64 MB of memory.");
    const bigger = await run("const keep = []; for (;;) keep.push(new Uint8Array(1 << 20))", { response: { ...ok200, body: "é".repeat(512 * 1024) } }, "postResponse");
    expect(bigger.error?.cause).toBe("The script used more than 68 MB of memory.");
    expect((await run("pm.environment.set('a', 1)")).output?.environmentVariables).toEqual({ a: "1" });
  });

  it("endless recursion gives the engine's stack error, and the engine keeps working", { timeout: 30_000 }, async () => {
    const recursion = await run("function f() { return f() + 1 } f()");
    expect(recursion.error?.cause).toMatch(/stack/i);
    expect((await run("pm.environment.set('a', 1)")).output?.environmentVariables).toEqual({ a: "1" });
  });

  it("a log flood keeps 5,000 console lines and 10,000 test lines, then says how many were left out", { timeout: 30_000 }, async () => {
    const { lines, output } = await run("for (let i = 0; i < 6000; i++) console.log(i); for (let i = 0; i < 10002; i++) pm.test('t' + i, () => {})");
    expect(output).toBeDefined();
    const { tests, console } = testsFromConsole(lines);
    expect(tests).toHaveLength(10000);
    expect(console).toHaveLength(5001);
    expect(console.at(-2)?.detail).toBe("4998");
    expect(console.at(-1)).toEqual({ level: "warning", message: "1003 more console lines were left out.", detail: "", source: "Runtime" });
  });
});

function link(kind: "collection" | "folder", name: string, scripts: Record<string, Record<string, string>>): ScopeLink {
  const blank = {
    graphql: { beforeQuery: "", afterResponse: "" },
    grpc: { beforeInvoke: "", onMessage: "", afterResponse: "" },
    http: { preRequest: "", postResponse: "" },
    kafka: { beforeProduce: "", afterDelivery: "" },
    mqtt: { beforePublish: "", afterMessage: "" },
    nats: { beforePublish: "", afterMessage: "" },
    rabbitmq: { beforePublish: "", afterMessage: "" },
    websocket: { beforeConnect: "", onMessage: "" },
  };
  const merged = Object.fromEntries(Object.entries(blank).map(([section, fields]) => [section, { ...fields, ...(scripts[section] ?? {}) }]));
  return {
    kind,
    name,
    settings: { auth: { mode: "inherit" }, defaultTimeoutMs: 0, scripts: { ...merged, packages: [], snippets: [] }, variables: {}, assertions: [] },
  } as unknown as ScopeLink;
}
