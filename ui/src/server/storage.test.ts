// Page storage that never throws, and whose writes say whether they took.
import { afterEach, describe, expect, it, vi } from "vitest";
import { readStored, writeStored } from "./storage";

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe("writeStored", () => {
  it("keeps the value and says so", () => {
    expect(writeStored("k", "v")).toBe(true);
    expect(readStored("k")).toBe("v");
  });

  it("says so when the storage is full, and throws nothing", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(writeStored("k", "v")).toBe(false);
    expect(readStored("k")).toBeNull();
  });

  it("says so when the page may not reach its storage at all", () => {
    vi.spyOn(window, "localStorage", "get").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(writeStored("k", "v")).toBe(false);
    expect(readStored("k")).toBeNull();
  });
});
