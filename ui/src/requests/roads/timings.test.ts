// Timings from any road, normalised: bad numbers become 0, flags only when exactly true, and no
// record when all seven phases are zero.
import { describe, expect, it } from "vitest";
import { normaliseTimings } from "./timings";

const zero = { blockedMs: 0, dnsMs: 0, connectMs: 0, tlsMs: 0, sendMs: 0, waitMs: 0, downloadMs: 0, totalMs: 0, connectionReused: false, protocol: "", redirects: 0 };

describe("timings normalisation", () => {
  it.each([
    ["not an object", "fast", undefined],
    ["null", null, undefined],
    ["all phases zero, even with a total", { totalMs: 12, protocol: "HTTP/1.1", coarse: true }, undefined],
    ["bad phase values count as zero", { waitMs: -1, dnsMs: Number.NaN, connectMs: Infinity, tlsMs: "3" }, undefined],
    ["the host's coarse record", { waitMs: 10.5, downloadMs: 2, totalMs: 12.5, protocol: "HTTP/1.1", coarse: true },
      { ...zero, waitMs: 10.5, downloadMs: 2, totalMs: 12.5, protocol: "HTTP/1.1", coarse: true }],
    ["flags that are merely truthy stay off", { waitMs: 1, coarse: 1, setupCombined: "yes", connectionReused: "true" },
      { ...zero, waitMs: 1 }],
    ["every field", { blockedMs: 1, dnsMs: 2, connectMs: 3, tlsMs: 4, sendMs: 5, waitMs: 6, downloadMs: 7, totalMs: 28, connectionReused: true, protocol: "HTTP/2", redirects: 2, setupCombined: true },
      { blockedMs: 1, dnsMs: 2, connectMs: 3, tlsMs: 4, sendMs: 5, waitMs: 6, downloadMs: 7, totalMs: 28, connectionReused: true, protocol: "HTTP/2", redirects: 2, setupCombined: true }],
    ["redirects follow the phase rule", { sendMs: 1, redirects: -3, protocol: 5 }, { ...zero, sendMs: 1 }],
  ])("%s", (_name, source, expected) => {
    expect(normaliseTimings(source)).toEqual(expected);
  });
});
