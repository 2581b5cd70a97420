// The response history: the reader's rules, the 25-entry cut newest first, the workspaces kept
// apart, and the real drawer showing and clearing it through the registered source.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DiagnosticsDrawer } from "../DiagnosticsDrawer";
import { registerResponseHistory } from "../drawer";
import { addConsoleEntry, enterWorkspace, resetCollectionsStore, setDrawer } from "../store";
import { TimelineHistory } from "./TimelineHistory";
import { clearHistory, historyKey, installResponseHistory, readHistory, recordResponse } from "./history";

// Rendering the first time takes long on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

const answer = (n: number) => ({ method: "GET", url: `http://127.0.0.1:1/items/${n}`, status: "200 OK", statusCode: 200, durationMs: n, bodyBytes: 10 * n });

beforeEach(() => {
  localStorage.clear();
  resetCollectionsStore();
});

describe("reading the history", () => {
  it("uses the workspace's own key", () => {
    expect(historyKey("org-1", "ws-2")).toBe("quelvar:http-response-history:org-1:ws-2");
  });

  it.each([
    ["not JSON", "{oops"],
    ["not a list", JSON.stringify({ id: "1" })],
    ["null", "null"],
  ])("reads %s as empty", (_, stored) => {
    localStorage.setItem(historyKey("o", "w"), stored);
    expect(readHistory("o", "w")).toEqual([]);
  });

  it("drops entries lacking id, timestamp, method or url and fills the rest", () => {
    const whole = { id: "a", timestamp: "2026-01-01T00:00:00.000Z", method: "GET", url: "http://x/" };
    localStorage.setItem(
      historyKey("o", "w"),
      JSON.stringify([
        { ...whole, status: "201 Created", statusCode: 201, durationMs: 5, bodyBytes: 7 },
        { ...whole, id: "" },
        { ...whole, timestamp: undefined },
        { ...whole, method: 3 },
        { ...whole, url: null },
        "text",
        null,
        { ...whole, id: "b", statusCode: "404", durationMs: Number.NaN },
      ]),
    );
    expect(readHistory("o", "w")).toEqual([
      { ...whole, status: "201 Created", statusCode: 201, durationMs: 5, bodyBytes: 7 },
      { ...whole, id: "b", status: "", statusCode: 0, durationMs: 0, bodyBytes: 0 },
    ]);
  });
});

describe("recording answers", () => {
  it("26 answers leave the newest 25, newest first", () => {
    for (let n = 1; n <= 26; n += 1) recordResponse("o", "w", answer(n), new Date(Date.UTC(2026, 0, 1, 0, 0, n)));
    const stored = JSON.parse(localStorage.getItem(historyKey("o", "w")) ?? "[]") as Array<{ url: string; timestamp: string; id: string }>;
    expect(stored).toHaveLength(25);
    expect(stored[0].url).toBe("http://127.0.0.1:1/items/26");
    expect(stored[24].url).toBe("http://127.0.0.1:1/items/2");
    expect(stored[0].timestamp).toBe("2026-01-01T00:00:26.000Z");
    expect(new Set(stored.map((e) => e.id)).size).toBe(25);
    expect(readHistory("o", "w").map((e) => e.durationMs)).toEqual(Array.from({ length: 25 }, (_, i) => 26 - i));
  });

  it("keeps workspaces apart and clears only its own", () => {
    recordResponse("o", "w1", answer(1));
    recordResponse("o", "w2", answer(2));
    clearHistory("o", "w1");
    expect(readHistory("o", "w1")).toEqual([]);
    expect(readHistory("o", "w2").map((e) => e.url)).toEqual(["http://127.0.0.1:1/items/2"]);
  });

  it("starts over from an unreadable history instead of failing", () => {
    localStorage.setItem(historyKey("o", "w"), "[broken");
    recordResponse("o", "w", answer(1));
    expect(readHistory("o", "w")).toHaveLength(1);
  });
});

describe("the drawer's source", () => {
  afterEach(() => {
    cleanup();
    registerResponseHistory(null);
  });

  it("shows the open workspace's history in Network and Performance, follows new answers and clears", () => {
    enterWorkspace("o", "w");
    setDrawer(true, "Network");
    recordResponse("o", "w", { ...answer(10), statusCode: 404, status: "404 Not Found" });
    recordResponse("o", "other", answer(9));
    installResponseHistory();
    render(<DiagnosticsDrawer />);
    fireEvent.click(screen.getByRole("tab", { name: "Network" }));
    const rows = () => [...document.querySelectorAll(".drawer-table tbody tr")].map((tr) => tr.querySelectorAll("td")[3]?.textContent);
    expect(rows()).toEqual(["/items/10"]);
    act(() => void recordResponse("o", "w", answer(30)));
    // The drawer reads oldest first: the newest answer is the last row and the "latest" figures.
    expect(rows()).toEqual(["/items/10", "/items/30"]);
    fireEvent.click(screen.getByRole("tab", { name: "Performance" }));
    expect([...document.querySelectorAll(".drawer-metrics dd")].map((dd) => dd.textContent)).toEqual(["30ms", "300B", "20ms", "1/2"]);
    fireEvent.click(screen.getByRole("button", { name: "Clear performance" }));
    expect(readHistory("o", "w")).toEqual([]);
    expect(readHistory("o", "other")).toHaveLength(1);
    act(() => enterWorkspace("o", "other"));
    fireEvent.click(screen.getByRole("tab", { name: "Network" }));
    expect(rows()).toEqual(["/items/9"]);
  });
});

describe("the Timeline's saved history", () => {
  afterEach(cleanup);

  it("lists the open workspace's answers newest first and Clear Timeline empties them", () => {
    enterWorkspace("o", "w");
    recordResponse("o", "w", answer(1));
    render(<TimelineHistory />);
    act(() => void recordResponse("o", "w", { ...answer(2), statusCode: 0, status: "Failed" }));
    const rows = () => [...document.querySelectorAll(".timeline-history li")].map((li) => [...li.querySelectorAll("span")].slice(1).map((s) => s.textContent));
    expect(rows()).toEqual([
      ["GET", "http://127.0.0.1:1/items/2", "Failed", "2ms · 20B"],
      ["GET", "http://127.0.0.1:1/items/1", "200", "1ms · 10B"],
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Clear Timeline" }));
    expect(readHistory("o", "w")).toEqual([]);
    expect(screen.getByText(/^No saved responses yet\./)).toBeTruthy();
  });
});

describe("the drawer's console", () => {
  afterEach(cleanup);

  it("masks credential lines of a detail and keeps the rest", () => {
    enterWorkspace("o", "w");
    render(<DiagnosticsDrawer />);
    act(() => addConsoleEntry({ at: "", level: "info", source: "Runtime", message: "log", detail: "Authorization: Bearer abcdefghijkl\nAccept: */*" }));
    expect(document.querySelector(".drawer-detail")?.textContent).toBe("Authorization: Bearer…kl (19 chars)\nAccept: */*");
  });
});
