// Benchmark of the collection runner in Node against a loopback server in this process: 200
// requests sent straight through the same sender, then as a collection run without scripts, then
// with a pre-request and a post-response script each (the real QuickJS engine, in-process).
// Prints times per request and their ratios from this one run; asserts nothing.
import { createServer, request } from "node:http";
import { bundleModule } from "./bundle.mjs";

const count = Number(process.env.QUELVAR_BENCH_RUNNER_REQUESTS) || 200;
const rounds = 3;
// One build at a time: builds of one Vite configuration at once get in each other's way.
const { runCollection } = await bundleModule("src/run/runner/runCollection.ts", "runner");
const { createScriptSandbox } = await bundleModule("src/run/scripts/index.ts", "scripts");
const { inProcessConnection } = await bundleModule("src/run/scripts/testing/inProcess.ts", "engine", { external: [/^quickjs-emscripten-core/, /^@jitl\//] });

const server = createServer((req, res) => {
  req.resume();
  req.on("end", () => {
    res.writeHead(200, { "content-type": "application/json" });
    res.end('{"id":7,"ok":true}');
  });
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const base = `http://127.0.0.1:${server.address().port}`;

/** One exchange over Node's client, shaped as the roads answer. */
const send = (input) =>
  new Promise((done, fail) => {
    const started = performance.now();
    const headers = {};
    for (const h of input.headers) headers[h.name] = h.value;
    const req = request(input.url, { method: input.method, headers }, (res) => {
      const chunks = [];
      res.on("data", (chunk) => chunks.push(chunk));
      res.on("end", () =>
        done({
          body: new Uint8Array(Buffer.concat(chunks)),
          durationMs: performance.now() - started,
          headers: Object.entries(res.headers).map(([name, value]) => ({ name, value: String(value) })),
          status: `${res.statusCode} ${res.statusMessage}`,
          statusCode: res.statusCode,
          truncated: false,
          sentVia: "local",
        }),
      );
    });
    req.on("error", fail);
    req.end(Buffer.from(input.body ?? new Uint8Array()));
  });

const scripts = (preRequest, postResponse) => ({ preRequest, postResponse, packages: [], snippets: [] });
const requests = (withScripts) =>
  Array.from({ length: count }, (_, i) => ({
    id: `r${i}`,
    name: `Request ${i}`,
    protocol: 1,
    method: "GET",
    url: `{{base}}/items/${i}`,
    body: "",
    docsMarkdown: "",
    folderId: "",
    sortOrder: i,
    settingsJson: JSON.stringify({
      http: {
        headers: [],
        authMode: "No auth",
        scripts: withScripts
          ? scripts('pm.variables.set("n", String(Number(pm.variables.get("n") ?? 0) + 1));', 'pm.test("ok", () => pm.expect(pm.response.json().ok).to.equal(true));')
          : scripts("", ""),
      },
    }),
  }));
const collection = { id: "c", name: "Bench", settingsJson: "{}" };
const environment = { name: "Dev", variables: [{ key: "base", value: base, isSecret: false }] };

async function medianMsAsync(run) {
  const times = [];
  for (let round = 0; round < rounds; round += 1) {
    const start = performance.now();
    await run();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const sandbox = createScriptSandbox({ connection: await inProcessConnection() });
const runAll = async (withScripts) => {
  const summary = await runCollection({
    collection,
    folders: [],
    requests: requests(withScripts),
    environment,
    options: { iterations: 1 },
    tools: { send, sandbox, judge: null },
  });
  if (summary.passed !== count) throw new Error(`only ${summary.passed} of ${count} requests passed: ${JSON.stringify(summary.results.find((r) => r.status !== "passed"))}`);
};
try {
  const straightMs = await medianMsAsync(async () => {
    for (let i = 0; i < count; i += 1) await send({ method: "GET", url: `${base}/items/${i}`, headers: [{ name: "User-Agent", value: "Quelvar" }] });
  });
  const plainMs = await medianMsAsync(() => runAll(false));
  const scriptedMs = await medianMsAsync(() => runAll(true));
  const per = (ms) => (ms / count).toFixed(3);
  console.log(`${count} requests: straight sends ${per(straightMs)} ms each, runner without scripts ${per(plainMs)} ms, with two scripts ${per(scriptedMs)} ms`);
  console.log(`ratios: runner / straight ${(plainMs / straightMs).toFixed(2)}, scripted / runner ${(scriptedMs / plainMs).toFixed(2)}`);
} finally {
  sandbox.dispose();
  server.close();
}
