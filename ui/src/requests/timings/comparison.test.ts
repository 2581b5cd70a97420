// The comparison table, the verdict and HAR timings.
import { describe, expect, it } from "vitest";
import type { SendResult, Timings } from "../roads/types";
import { comparisonTable, verdict, type ComparisonRow } from "./comparison";
import { harTimings } from "./har";

const zero: Timings = { blockedMs: 0, dnsMs: 0, connectMs: 0, tlsMs: 0, sendMs: 0, waitMs: 0, downloadMs: 0, totalMs: 0, connectionReused: false, protocol: "", redirects: 0 };
const result = (durationMs: number, timings?: Partial<Timings>): SendResult => ({
  body: new Uint8Array(),
  durationMs,
  headers: [],
  status: "200 OK",
  statusCode: 200,
  truncated: false,
  sentVia: "local",
  ...(timings ? { timings: { ...zero, ...timings } } : {}),
});

describe("comparisonTable", () => {
  it("totals from totalMs or the duration; setup only from fine-grained timings", () => {
    const local = [result(100, { waitMs: 90, downloadMs: 5, totalMs: 95, coarse: true }), result(200)];
    const server = [
      result(50, { dnsMs: 1, connectMs: 2, tlsMs: 3, waitMs: 30, downloadMs: 2, totalMs: 40 }),
      result(60, { dnsMs: 2, connectMs: 2, tlsMs: 4, waitMs: 40, downloadMs: 4, totalMs: 52 }),
    ];
    expect(comparisonTable(local, server)).toEqual([
      { key: "total", label: "Total", local: { median: 147.5, p95: 200 }, server: { median: 46, p95: 52 } },
      { key: "connection", label: "DNS + connect + TLS", local: {}, server: { median: 7, p95: 8 } },
      { key: "wait", label: "Waiting (TTFB)", local: { median: 90, p95: 90 }, server: { median: 35, p95: 40 } },
      { key: "download", label: "Download", local: { median: 5, p95: 5 }, server: { median: 3, p95: 4 } },
    ]);
  });

  it("rows without any timings are dropped; the total row always stays", () => {
    expect(comparisonTable([result(10)], []).map((r) => [r.key, r.local, r.server])).toEqual([["total", { median: 10, p95: 10 }, {}]]);
    expect(comparisonTable([], []).map((r) => r.key)).toEqual(["total"]);
  });
});

describe("verdict", () => {
  const table = (local?: number, server?: number): ComparisonRow[] => [
    { key: "total", label: "Total", local: local === undefined ? {} : { median: local }, server: server === undefined ? {} : { median: server } },
  ];
  it.each<[number | undefined, number | undefined, "this computer" | "the Desktop Agent" | "this browser", string]>([
    [100, 110, "this computer", "This computer and the Quelvar server take about the same time: the API itself sets the pace."],
    [50, 300, "this computer", "This computer is 250 ms faster than the Quelvar server (median): the difference is the network path, not the API."],
    [300, 50, "the Desktop Agent", "The Quelvar server is 250 ms faster than the Desktop Agent (median): the difference is the network path, not the API."],
    [100, 120, "this browser", "This browser is 20 ms faster than the Quelvar server (median): the difference is the network path, not the API."],
    [100, 119.6, "this browser", "This browser and the Quelvar server take about the same time: the API itself sets the pace."],
    [170, 200, "this computer", "This computer is 30 ms faster than the Quelvar server (median): the difference is the network path, not the API."],
    [171, 200, "this computer", "This computer and the Quelvar server take about the same time: the API itself sets the pace."],
    [12.4, 40.2, "the Desktop Agent", "The Desktop Agent is 28 ms faster than the Quelvar server (median): the difference is the network path, not the API."],
    [100, undefined, "this computer", ""],
    [undefined, 100, "this computer", ""],
  ])("local %j, server %j through %s", (local, server, name, text) => {
    expect(verdict(table(local, server), name)).toBe(text);
  });
});

describe("harTimings", () => {
  it.each<[Partial<Timings> | undefined, object]>([
    [undefined, { blocked: -1, dns: -1, connect: -1, ssl: -1, send: 0, wait: 80, receive: 0 }],
    [{ blockedMs: 1, dnsMs: 2, connectMs: 3, tlsMs: 4, sendMs: 5, waitMs: 6, downloadMs: 7 }, { blocked: 1, dns: 2, connect: 7, ssl: 4, send: 5, wait: 6, receive: 7 }],
    [{ waitMs: 70, downloadMs: 10, coarse: true }, { blocked: -1, dns: -1, connect: -1, ssl: -1, send: 0, wait: 70, receive: 10 }],
    [{ dnsMs: 2, connectMs: 30, tlsMs: 0, waitMs: 6, setupCombined: true }, { blocked: -1, dns: -1, connect: 30, ssl: -1, send: 0, wait: 6, receive: 0 }],
    [{ dnsMs: 2, connectMs: 3, tlsMs: 4, waitMs: 6, connectionReused: true }, { blocked: -1, dns: 2, connect: -1, ssl: 4, send: 0, wait: 6, receive: 0 }],
  ])("%j", (timings, expected) => {
    expect(harTimings(result(80, timings))).toEqual(expected);
  });
});
