// The phase list, the diagnosis, duration texts and percentiles as tables.
import { describe, expect, it } from "vitest";
import type { Timings } from "../roads/types";
import { diagnosis, durationText, percentile, phases } from "./phases";

const timings = (patch: Partial<Timings>): Timings => ({
  blockedMs: 0,
  dnsMs: 0,
  connectMs: 0,
  tlsMs: 0,
  sendMs: 0,
  waitMs: 0,
  downloadMs: 0,
  totalMs: 0,
  connectionReused: false,
  protocol: "",
  redirects: 0,
  ...patch,
});

describe("phases", () => {
  it("the host's coarse timings list the wait with its coarse hint and the download", () => {
    expect(phases(timings({ waitMs: 120, downloadMs: 5, totalMs: 125, coarse: true }))).toEqual([
      { key: "wait", label: "Waiting (TTFB)", hint: "Up to the response headers, connection setup included.", durationMs: 120, startMs: 0 },
      { key: "download", label: "Download", hint: "Reading the response body.", durationMs: 5, startMs: 120 },
    ]);
  });

  it("lists every phase above zero; unlisted ones still move the start", () => {
    const list = phases(timings({ blockedMs: 1, dnsMs: 0.5, tlsMs: 3, waitMs: 10, totalMs: 20 }));
    expect(list.map((p) => [p.key, p.startMs])).toEqual([
      ["blocked", 0],
      ["dns", 1],
      ["tls", 1.5],
      ["wait", 4.5],
    ]);
    expect(list[0].hint).toBe("Waiting for a free connection.");
    expect(list[3].hint).toBe("From the request sent to the first byte back: mostly the API.");
  });

  it("combined setup is one connect phase with its own label", () => {
    expect(phases(timings({ connectMs: 40, waitMs: 5, setupCombined: true }))[0]).toMatchObject({
      key: "connect",
      label: "Connect (DNS + TCP + TLS)",
      hint: "Opening the connection: DNS lookup, TCP and TLS together.",
    });
  });

  it("all zeros list only the wait and say nothing", () => {
    const zero = timings({});
    expect(phases(zero).map((p) => [p.key, p.durationMs])).toEqual([["wait", 0]]);
    expect(diagnosis(zero)).toBe("");
  });
});

describe("diagnosis", () => {
  it.each<[Partial<Timings>, string]>([
    [{ waitMs: 120, downloadMs: 5, totalMs: 125, coarse: true }, "96% of the time is connecting and the API answering (TTFB)."],
    [{ waitMs: 120, downloadMs: 5, totalMs: 125 }, "96% of the time is the API answering (TTFB)."],
    [{ waitMs: 20, downloadMs: 4, totalMs: 25 }, "Fast: under 30 ms in all."],
    [{ waitMs: 0, totalMs: 29.9, dnsMs: 29 }, "Fast: under 30 ms in all."],
    [{ waitMs: 10, downloadMs: 90, totalMs: 100 }, "90% of the time is downloading the body: check its size and compression."],
    [{ blockedMs: 60, waitMs: 40 }, "60% of the time the request waited for a connection."],
    [{ dnsMs: 50, waitMs: 50 }, "50% of the time is setting up the connection (DNS); later calls reuse it."],
    [{ connectMs: 70, waitMs: 30, setupCombined: true }, "70% of the time is setting up the connection (Connect (DNS + TCP + TLS)); later calls reuse it."],
    [{ tlsMs: 30, waitMs: 30, downloadMs: 30, sendMs: 10 }, "The time is spread across phases."],
    // The total is the larger of the record's and the phases' sum.
    [{ waitMs: 50, totalMs: 200 }, "The time is spread across phases."],
    [{ waitMs: 50, downloadMs: 50, totalMs: 40 }, "50% of the time is the API answering (TTFB)."],
  ])("%j: %s", (patch, text) => {
    expect(diagnosis(timings(patch))).toBe(text);
  });
});

describe("durationText", () => {
  it.each([
    [9.87, "9.9 ms"],
    [9.96, "10 ms"],
    [0, "0.0 ms"],
    [12.4, "12 ms"],
    [999.4, "999 ms"],
    [999.6, "1.00 s"],
    [1000, "1.00 s"],
    [1234, "1.23 s"],
    [61_500, "61.50 s"],
  ])("%d is %j", (ms, text) => {
    expect(durationText(ms)).toBe(text);
  });
});

describe("percentile", () => {
  const oneToTen = [10, 3, 1, 2, 4, 5, 6, 7, 8, 9];
  it.each<[number[], number, number | undefined]>([
    [oneToTen, 50, 5.5],
    [oneToTen, 95, 10],
    [oneToTen, 90, 9],
    [oneToTen, 10, 1],
    [oneToTen, 0, 1],
    [[3, 1, 2], 50, 2],
    [[3, 1, 2], 95, 3],
    [[7], 50, 7],
    [[], 50, undefined],
    [[Number.NaN, Number.POSITIVE_INFINITY], 95, undefined],
    [[Number.NaN, 4, 2], 50, 3],
  ])("%j at %d is %j", (values, q, expected) => {
    expect(percentile(values, q)).toBe(expected);
  });
});
