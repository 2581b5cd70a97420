// Benchmark of the window's bridge in the test-fixture build: invoke round trips against a bare
// message handler that answers at once, and a 28 MB channel message against JSON.parse of the same
// text in the page. Prints ratios measured in this one run; asserts nothing.
import { after, before, test } from "node:test";
import { programs } from "../tests/e2e/lib/env.mjs";
import { Harness } from "../tests/e2e/lib/harness.mjs";

let H;

before(async () => {
  H = await Harness.start({ program: programs.fixture });
});

after(async () => {
  await H?.stop();
});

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

    const text = JSON.stringify({ text: "q".repeat(28 * 1024 * 1024) });
    t = performance.now();
    JSON.parse(text);
    const parseMs = performance.now() - t;
    let arrived;
    const got = new Promise((resolve) => (arrived = resolve));
    const id = await host.listen("bench", () => arrived(performance.now()));
    const payload = JSON.parse(text);
    t = performance.now();
    await host.invoke("plugin:event|emit", { event: "bench", payload });
    const channelMs = (await got) - t;
    await host.unlisten("bench", id);
    // Everything but the way down: the same emit to an event nobody listens to.
    t = performance.now();
    await host.invoke("plugin:event|emit", { event: "nobody", payload });
    const upMs = performance.now() - t;
    return { invokeMs, bareMs, parseMs, channelMs, upMs };`);
  const line = (name, ours, baseline) =>
    console.log(`${name}: ours ${ours.toFixed(1)} ms, baseline ${baseline.toFixed(1)} ms, ratio ${(ours / baseline).toFixed(2)}`);
  line("1,000 invoke(plugin:app|version) / 1,000 bare handler replies", result.invokeMs, result.bareMs);
  line("28 MB emit through a channel / JSON.parse of the same text", result.channelMs, result.parseMs);
  line("  of which the way down (emit less an emit nobody hears) / JSON.parse", result.channelMs - result.upMs, result.parseMs);
});
