// Benchmark of the response panel's work in Node: preparing the body view of a 20 MB JSON answer
// (kind, indent and the 5,000-line cut) against JSON.parse plus JSON.stringify, and appending
// 50,000 stream events in batches of 100 to the live view against plain array pushes. Prints
// ratios from this one run; asserts nothing.
import { bundleModule, medianMs } from "./bundle.mjs";

const { bodyKind, prettyText, shownLines } = await bundleModule("src/CollectionsWorkspace/response/body.ts", "body");
const { appendEvents, liveTab } = await bundleModule("src/CollectionsWorkspace/send/live.ts", "live");
const f = (n) => n.toFixed(2);

// About 20 MB of JSON: records of a few fields.
const records = [];
for (let size = 0, i = 0; size < 20 * 1024 * 1024; i += 1) {
  const record = { id: i, name: `Item number ${i}`, tags: ["alpha", "beta", "gamma"], price: i * 1.25, active: i % 2 === 0 };
  records.push(record);
  size += JSON.stringify(record).length + 1;
}
const body = JSON.stringify(records);
let shown = null;
const viewMs = medianMs(3, () => {
  const kind = bodyKind("application/json", body);
  shown = shownLines(prettyText(kind, body), "");
});
const plainMs = medianMs(3, () => JSON.stringify(JSON.parse(body), null, 2));
console.log(
  `body view of ${(body.length / 1048576).toFixed(1)} MB JSON (${shown.more} lines cut): ${f(viewMs)} ms, JSON.parse + JSON.stringify ${f(plainMs)} ms, ratio ${f(viewMs / plainMs)}`,
);

// 50,000 events in batches of 100, each batch shown as the live tab.
const batches = Array.from({ length: 500 }, (_, b) => Array.from({ length: 100 }, (_, i) => ({ event: "", data: `tick ${b * 100 + i}`, id: String(b * 100 + i), atMs: b * 10 })));
const sent = { method: "GET", url: "http://peer/ticks", headers: [] };
const input = { method: "GET", url: "http://peer/ticks", headers: [], body: new Uint8Array(), timeoutMs: 30000, disableRedirects: false, skipTlsVerification: false };
let tab = { state: "sending" };
const liveMs = medianMs(5, () => {
  const events = [];
  tab = { state: "sending" };
  for (const batch of batches) {
    appendEvents(events, batch);
    tab = liveTab(tab, events, sent, input, 0);
  }
});
const pushMs = medianMs(5, () => {
  const events = [];
  for (const batch of batches) for (const event of batch) events.push(event);
});
console.log(`50,000 events in 500 batches to the live view (${tab.response.sseEvents.length} kept): ${f(liveMs)} ms, plain pushes ${f(pushMs)} ms, ratio ${f(liveMs / pushMs)}`);
