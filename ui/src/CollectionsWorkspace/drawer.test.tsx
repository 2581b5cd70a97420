// The diagnostics drawer: Network's and Performance's formats, the history's registration point,
// and the drawer in jsdom (its tabs, the Terminal's first lines, the Issues heading, Clear).
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { DiagnosticsDrawer } from "./DiagnosticsDrawer";
import { type NetworkEntry, domainText, durationText, issueHeading, pathText, performanceOf, registerResponseHistory, sizeText, timeText } from "./drawer";
import { addIssue, enterWorkspace, resetCollectionsStore } from "./store";

describe("formats", () => {
  it.each([
    [0, "-"],
    [1, "1B"],
    [1023, "1023B"],
    [1024, "1.0KB"],
    [1536, "1.5KB"],
    [1_048_575, "1024.0KB"],
    [1_048_576, "1.0MB"],
    [5_500_000, "5.2MB"],
  ])("size %d is %s", (bytes, text) => {
    expect(sizeText(bytes)).toBe(text);
  });

  it.each([
    ["https://api.example:8443/v1/users?page=2#x", "api.example:8443", "/v1/users?page=2"],
    ["https://api.example", "api.example", "/"],
    ["{{baseUrl}}/users", "{{baseUrl}}/users", "/"],
    ["", "-", "/"],
  ])("%j: domain %j, path %j", (url, domain, path) => {
    expect([domainText(url), pathText(url)]).toEqual([domain, path]);
  });

  it("times on the 24-hour clock, '-' when unreadable; durations in whole ms", () => {
    const at = new Date(2026, 0, 2, 15, 4, 5).toISOString();
    expect([timeText(at), timeText("yesterday"), timeText("")]).toEqual(["15:04:05", "-", "-"]);
    expect([durationText(12.4), durationText(12.6)]).toEqual(["12ms", "13ms"]);
  });

  it("performance: the newest entry, the rounded mean and the successful share over 200 to 399", () => {
    const entry = (statusCode: number, durationMs: number, sizeBytes: number): NetworkEntry => ({ id: `${statusCode}`, method: "GET", statusCode, statusText: "", url: "", at: "", durationMs, sizeBytes });
    expect(performanceOf([entry(200, 10, 100), entry(399, 21, 0), entry(404, 30, 2048), entry(0, 40, 10)])).toEqual({
      latestDuration: "40ms",
      latestSize: "10B",
      averageDuration: "25ms",
      successful: "2/4",
    });
    expect(performanceOf([])).toEqual({ latestDuration: "-", latestSize: "-", averageDuration: "-", successful: "-" });
  });

  it("an issue's heading has the numeric part only when present", () => {
    expect(issueHeading({ code: "PERMISSION_DENIED", numericCode: "2.1.2", title: "Save request failed" })).toBe("PERMISSION_DENIED · 2.1.2 · Save request failed");
    expect(issueHeading({ code: "IMPORT_WARNING", numericCode: "", title: "Skipped a file" })).toBe("IMPORT_WARNING · Skipped a file");
  });
});

describe("the drawer", () => {
  beforeEach(() => {
    resetCollectionsStore();
    enterWorkspace("org", "ws");
  });
  afterEach(() => {
    cleanup();
    registerResponseHistory(null);
  });

  it("opens on Console; the Terminal starts with its three lines; Network waits for a history", () => {
    render(<DiagnosticsDrawer />);
    expect(screen.getByRole("tab", { name: "Console", selected: true })).toBeTruthy();
    expect(screen.getByText("No console entries yet. Send a request or save a tree change to see runtime events here.")).toBeTruthy();
    fireEvent.click(screen.getByRole("tab", { name: "Terminal" }));
    expect(document.querySelector(".drawer-output")?.textContent).toBe(
      "$ movrane request run --active\nWorkspace terminal ready.\nUse this panel for generated commands, local tools, and future integrated shell sessions.",
    );
    expect(screen.queryByRole("button", { name: /^Clear/ })).toBeNull();
    fireEvent.click(screen.getByRole("tab", { name: "Network" }));
    expect(screen.getByText(/^No network entries yet\./)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Close diagnostics drawer" }));
    expect(screen.queryByRole("tablist")).toBeNull();
    expect(screen.getByRole("button", { name: "Open diagnostics drawer" })).toBeTruthy();
  });

  it("shows a registered history and clears it through its source", () => {
    let entries: NetworkEntry[] = [{ id: "1", method: "POST", statusCode: 201, statusText: "Created", url: "https://api.example/users", at: "", durationMs: 42, sizeBytes: 2048 }];
    const listeners = new Set<() => void>();
    registerResponseHistory({
      entries: () => entries,
      clear: () => {
        entries = [];
        for (const l of listeners) l();
      },
      subscribe: (l) => (listeners.add(l), () => listeners.delete(l)),
    });
    render(<DiagnosticsDrawer />);
    fireEvent.click(screen.getByRole("tab", { name: "Network" }));
    const cells = [...document.querySelectorAll(".drawer-table tbody td")].map((td) => td.textContent);
    expect(cells).toEqual(["POST", "201", "api.example", "/users", "-", "42ms", "2.0KB"]);
    fireEvent.click(screen.getByRole("button", { name: "Clear network" }));
    expect(screen.getByText(/^No network entries yet\./)).toBeTruthy();
  });

  it("counts error issues on the tab and lists them with their heading; Clear empties them", () => {
    render(<DiagnosticsDrawer />);
    act(() => {
      addIssue({ code: "PERMISSION_DENIED", numericCode: "2.1.2", severity: "error", source: "Quelvar backend", title: "Save request failed", detail: "permission denied", message: "The backend denied this operation." });
      addIssue({ code: "NOTE", numericCode: "", severity: "info", source: "Import", title: "Skipped", detail: "", message: "" });
    });
    const tab = screen.getByRole("tab", { name: /^Issues/ });
    expect(tab.textContent).toBe("Issues1");
    fireEvent.click(tab);
    expect(document.querySelector(".drawer-issue")?.textContent).toBe("PERMISSION_DENIED · 2.1.2 · Save request failed");
    fireEvent.click(screen.getByRole("button", { name: "Clear issues" }));
    expect(screen.getByText("No issues. Validation errors, failed RPC calls, and import warnings will appear here.")).toBeTruthy();
  });
});
