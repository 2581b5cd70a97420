// Base64 of bodies up to the host's 20 MiB limit, built in slices: the same text Node writes.
import { describe, expect, it } from "vitest";
import { base64ToBytes, bytesToBase64 } from "./base64";

describe("Base64 of bodies", () => {
  it.each([0, 1, 2, 3, 32_767, 32_768, 32_769, 20 * 1024 * 1024 + 1])("%i bytes round-trip as Node encodes them", (size) => {
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; i += 1) bytes[i] = (i * 7 + 3) & 0xff;
    const text = bytesToBase64(bytes);
    expect(text).toBe(Buffer.from(bytes).toString("base64"));
    const back = base64ToBytes(text);
    expect(back.length).toBe(size);
    expect(Buffer.from(back).equals(Buffer.from(bytes))).toBe(true);
    // The largest body takes seconds on a busy machine; its size is the point, not its speed.
  }, 60_000);
});
