// Benchmark of the window's bridge in the test-fixture build: invoke round trips against a bare
// message handler that answers at once; a 28 MB channel message and a 28 MB reply against
// JSON.parse of the same text in the page (medians of five rounds). Prints ratios measured in this
// one run; asserts nothing.
import { after, before, test } from "node:test";
import { programs } from "../tests/e2e/lib/env.mjs";
import { Harness } from "../tests/e2e/lib/harness.mjs";
import { startRequestPeer } from "../tests/peers/request_peer.mjs";

let H;
let peer;

before(async () => {
  peer = await startRequestPeer();
  H = await Harness.start({ program: programs.fixture });
});

after(async () => {
  await H?.stop();
  await peer?.close();
});

const line = (name, ours, baseline) =>
  console.log(`${name}: ours ${ours.toFixed(1)} ms, baseline ${baseline.toFixed(1)} ms, ratio ${(ours / baseline).toFixed(2)}`);

test("bridge round trips and a large channel message", async () => {
  const result = await H.run(`
    const host = window.__QUELVAR_HOST__;
    const bare = window.webkit.messageHandlers.quelvar_bare;
    const rounds = 1000;
    await host.invoke("plugin:app|version");
    await bare.postMessage("warm");
    let t = performance.now();
    for (let i = 0; i < rounds; i++) await host.invoke("plugin:app|version");
    const invokeMs = performance.now() - t;
    t = performance.now();
    for (let i = 0; i < rounds; i++) await bare.postMessage("x");
    const bareMs = performance.now() - t;

    // Medians of five: one 28 MB round can meet a collection of the page's heap.
    const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
    const text = JSON.stringify({ text: "q".repeat(28 * 1024 * 1024) });
    const payload = JSON.parse(text);
    const parses = [], channels = [], ups = [];
    let arrived;
    const id = await host.listen("bench", () => arrived(performance.now()));
    for (let round = 0; round < 5; round++) {
      t = performance.now();
      JSON.parse(text);
      parses.push(performance.now() - t);
      const got = new Promise((resolve) => (arrived = resolve));
      t = performance.now();
      await host.invoke("plugin:event|emit", { event: "bench", payload });
      channels.push((await got) - t);
      // Everything but the way down: the same emit to an event nobody listens to.
      t = performance.now();
      await host.invoke("plugin:event|emit", { event: "nobody", payload });
      ups.push(performance.now() - t);
    }
    await host.unlisten("bench", id);
    const parseMs = median(parses), channelMs = median(channels), upMs = median(ups);
    return { invokeMs, bareMs, parseMs, channelMs, upMs };`);
  line("1,000 invoke(plugin:app|version) / 1,000 bare handler replies", result.invokeMs, result.bareMs);
  line("28 MB emit through a channel / JSON.parse of the same text", result.channelMs, result.parseMs);
  line("28 MB channel message, the way down (emit less an emit nobody hears) / JSON.parse", result.channelMs - result.upMs, result.parseMs);
});

test("a 28 MB reply", async () => {
  // execute_http of a 20 MiB body: its reply text is 28 MB, most of it the body's Base64.
  const result = await H.run(
    `const host = window.__QUELVAR_HOST__;
     const request = { method: "GET", url: args[0], headers: [], bodyBase64: "", timeoutMs: 60000,
                       disableRedirects: false, skipTlsVerification: false };
     const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
     await host.invoke("execute_http", { request });
     const replies = [], parses = [];
     let text = "";
     for (let round = 0; round < 5; round++) {
       let t = performance.now();
       const reply = await host.invoke("execute_http", { request });
       replies.push(performance.now() - t);
       text = JSON.stringify(reply);
       t = performance.now();
       JSON.parse(text);
       parses.push(performance.now() - t);
     }
     const replyMs = median(replies), parseMs = median(parses);
     return { replyMs, parseMs, bytes: text.length };`,
    `${peer.url}/big`,
  );
  line(`${(result.bytes / 1e6).toFixed(0)} MB reply (execute_http of 20 MiB, transfer included) / JSON.parse of its text`, result.replyMs, result.parseMs);
});
