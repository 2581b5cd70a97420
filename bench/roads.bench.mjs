// Benchmark of the request roads in the real window: a 20 MiB execute_http result turned into a
// send result against a plain Base64 decode of the same body, and 10 MB of events parsed against
// a plain line split of the same text. Prints ratios measured in this one run; asserts nothing.
import { after, before, test } from "node:test";
import { Harness } from "../tests/e2e/lib/harness.mjs";
import { buildRoadsScript } from "../tests/e2e/lib/page-script.mjs";
import { startRequestPeer } from "../tests/peers/request_peer.mjs";

let H;
let peer;

before(async () => {
  peer = await startRequestPeer();
  const script = await buildRoadsScript();
  H = await Harness.start();
  await H.run(`${script}\nreturn true;`);
});

after(async () => {
  await H?.stop();
  await peer?.close();
});

test("send result conversion and event parsing against their baselines", async () => {
  const result = await H.run(
    `const { fromHttpResponse, parseEventStream } = window.quelvarRoads.internals;
     const wire = await window.__QUELVAR_HOST__.invoke("execute_http", { request: {
       method: "GET", url: args[0], headers: [], bodyBase64: "", timeoutMs: 60000, disableRedirects: false, skipTlsVerification: false } });
     const rounds = 5;
     let t = performance.now();
     let size = 0;
     for (let i = 0; i < rounds; i++) size = fromHttpResponse(wire, "local").body.length;
     const convertMs = (performance.now() - t) / rounds;
     t = performance.now();
     for (let i = 0; i < rounds; i++) size = Uint8Array.from(atob(wire.bodyBase64), (c) => c.charCodeAt(0)).length;
     const decodeMs = (performance.now() - t) / rounds;

     const block = "event: tick\\nid: 12345\\ndata: {\\"n\\":12345,\\"text\\":\\"some words in the event\\"}\\n\\n";
     const text = block.repeat(Math.ceil(10_000_000 / block.length));
     const bytes = new TextEncoder().encode(text);
     t = performance.now();
     let events = 0;
     for (let i = 0; i < rounds; i++) events = parseEventStream(bytes).length;
     const parseMs = (performance.now() - t) / rounds;
     t = performance.now();
     let lines = 0;
     for (let i = 0; i < rounds; i++) lines = new TextDecoder().decode(bytes).split("\\n").length;
     const splitMs = (performance.now() - t) / rounds;
     return { size, convertMs, decodeMs, events, lines, parseMs, splitMs };`,
    `${peer.url}/big`,
  );
  const f = (n) => n.toFixed(1);
  console.log(`send result of ${result.size} bytes: ${f(result.convertMs)} ms, plain Base64 decode ${f(result.decodeMs)} ms, ratio ${(result.convertMs / result.decodeMs).toFixed(2)}`);
  console.log(`${result.events} events (10 MB): parser ${f(result.parseMs)} ms, line split ${f(result.splitMs)} ms, ratio ${(result.parseMs / result.splitMs).toFixed(2)}`);
});
