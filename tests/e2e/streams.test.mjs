// An event stream through the real window: execute_http_stream with a page Channel, Stop by
// cancel_http after the second message, and every message delivered before the reply.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { after, before, test } from "node:test";
import { Harness } from "./lib/harness.mjs";

let H;
let peer;
let url;
const closedByClient = [];
const arrived = [];

before(async () => {
  // Two events, then the stream stays open until the client goes.
  peer = createServer((req, res) => {
    arrived.push(req.url);
    if (req.url === "/silent") return;  // no head, ever
    res.writeHead(200, { "Content-Type": "text/event-stream" });
    res.write("data: 1\n\n");
    setTimeout(() => res.write("data: 2\n\n"), 100);
    req.socket.on("close", () => closedByClient.push(req.url));
  });
  await new Promise((done) => peer.listen(0, "127.0.0.1", done));
  url = `http://127.0.0.1:${peer.address().port}/open`;
  H = await Harness.start();
});

after(async () => {
  await H?.stop();
  peer?.closeAllConnections();
  await new Promise((done) => peer?.close(done) ?? done());
});

test("a stream stopped after its second message keeps both, in order, before the reply", async () => {
  const outcome = await H.run(
    `const host = window.__QUELVAR_HOST__;
     const channel = new host.Channel();
     const messages = [];
     let cancelled;
     channel.onmessage = (message) => {
       messages.push(message);
       if (messages.length === 2) cancelled = host.invoke("cancel_http", { callId: "window-s1" });
     };
     const reply = await host.invoke("execute_http_stream", {
       request: { method: "GET", url: args[0] }, callId: "window-s1", onChunk: channel });
     const seenAtReply = messages.length;
     const cancelAnswer = await cancelled;
     const afterwards = await host.invoke("cancel_http", { callId: "window-s1" });
     // Key order as the page received it (WebDriver's own answer does not keep it).
     const keys = messages.map((m) => Object.keys(m).join(","));
     return { reply, messages, keys, seenAtReply, seenAtEnd: messages.length, cancelAnswer, afterwards };`,
    url,
  );
  assert.equal(outcome.cancelAnswer, true);
  assert.equal(outcome.reply.streamStopped, true);
  assert.equal(outcome.seenAtReply, 2);
  assert.equal(outcome.seenAtEnd, 2);
  assert.deepEqual(outcome.keys, ["bodyBase64,atMs", "bodyBase64,atMs"]);
  const pieces = outcome.messages.map((m) => Buffer.from(m.bodyBase64, "base64").toString("latin1"));
  assert.deepEqual(pieces, ["data: 1\n\n", "data: 2\n\n"]);
  assert.equal(Buffer.from(outcome.reply.bodyBase64, "base64").toString("latin1"), pieces.join(""));
  assert.ok(outcome.messages[0].atMs <= outcome.messages[1].atMs);
  assert.equal(outcome.afterwards, false);
  for (let i = 0; i < 100 && closedByClient.length === 0; i++) await new Promise((done) => setTimeout(done, 100));
  assert.deepEqual(closedByClient, ["/open"]);
});

test("a stop before the head rejects with the cancelled sentence and sends no message", async () => {
  await H.run(
    `const host = window.__QUELVAR_HOST__;
     const channel = new host.Channel();
     window.silentMessages = [];
     channel.onmessage = (message) => window.silentMessages.push(message);
     window.silentCall = host.invoke("execute_http_stream", {
       request: { method: "GET", url: args[0] }, callId: "window-s2", onChunk: channel })
       .then(() => "resolved", (error) => error);
     return true;`,
    url.replace("/open", "/silent"),
  );
  // The request has reached the peer, so the call is registered and waits for its head.
  for (let i = 0; i < 300 && !arrived.includes("/silent"); i++) await new Promise((done) => setTimeout(done, 100));
  const outcome = await H.run(
    `const host = window.__QUELVAR_HOST__;
     const cancelAnswer = await host.invoke("cancel_http", { callId: "window-s2" });
     const error = await window.silentCall;
     return { cancelAnswer, error, messages: window.silentMessages.length };`,
  );
  assert.deepEqual(outcome, { cancelAnswer: true, error: "The request was cancelled", messages: 0 });
});
