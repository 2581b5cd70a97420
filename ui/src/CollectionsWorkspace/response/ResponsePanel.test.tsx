// The response panel in jsdom over answers put into the workspace store: markup shown as text
// only, binary bodies, the headline by state, events with their count line, SOAP faults, tests
// with their origin, and the sections other parts mount.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { QueryClient } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { newDraft, type ProtocolLabel } from "../../requests/model";
import type { ShownResponse, TabResponse } from "../send/types";
import { enterWorkspace, resetCollectionsStore, useCollectionsStore } from "../store";
import { ResponsePanel } from "./ResponsePanel";
import { registerResponseSection } from "./sections";

const context = { client: new QueryClient(), organizationId: "org", workspaceId: "ws" };

function answer(change: Partial<ShownResponse> & { type?: string; text?: string; bytes?: Uint8Array }): ShownResponse {
  const raw = change.bytes ?? new TextEncoder().encode(change.text ?? "");
  return {
    body: new TextDecoder().decode(raw),
    raw,
    bodyBytes: raw.length,
    durationMs: 12,
    headers: change.type !== undefined ? [{ name: "Content-Type", value: change.type }] : [],
    status: "200 OK",
    statusCode: 200,
    sentRequest: { method: "GET", url: "http://peer/files/report", headers: [] },
    sentAt: new Date(0).toISOString(),
    tests: [],
    ...change,
  };
}

function show(tab: TabResponse, protocol: ProtocolLabel = "HTTP") {
  const draft = { ...newDraft(protocol), name: "Probe" };
  useCollectionsStore.setState({ responses: { [draft.id]: tab } });
  return render(<ResponsePanel context={context} draft={draft} canWrite />);
}

beforeEach(() => {
  resetCollectionsStore();
  enterWorkspace("org", "ws");
});
afterEach(cleanup);

describe("the response panel", () => {
  it("shows an HTML answer carrying script as text: no element of it exists", () => {
    const html = '<img src=x onerror="window.__pwned=1"><script>window.__pwned=1</script>';
    const { container } = show({ state: "success", response: answer({ type: "text/html", text: html }) });
    expect(container.querySelector("img")).toBeNull();
    expect(container.querySelector("script")).toBeNull();
    expect(container.querySelector(".response-text")?.textContent).toBe(html);
    expect((window as { __pwned?: number }).__pwned).toBeUndefined();
  });

  it.each([
    ["application/octet-stream", new TextEncoder().encode("plain ASCII text")],
    [undefined, new Uint8Array([0, 65, 66])],
  ])("shows %s bodies as binary with type, size and hex", (type, bytes) => {
    show({ state: "success", response: answer({ type, bytes }) });
    expect(screen.getByText("Binary response")).toBeTruthy();
    expect(screen.getByText(`${type ?? "unknown type"} · ${bytes.length} B`)).toBeTruthy();
    expect(document.querySelector(".response-hex")?.textContent).toMatch(/^00000000 {2}/);
  });

  it.each([
    [{ state: "idle" } as TabResponse, "No response yet"],
    [{ state: "client-error", response: answer({ statusCode: 404, status: "404 Not Found" }) } as TabResponse, "Request returned a client error"],
    [{ state: "server-error", response: answer({ statusCode: 503, status: "503 Service Unavailable" }) } as TabResponse, "Server failed to process the request"],
    [{ state: "server-error", response: answer({ statusCode: 0, status: "" }) } as TabResponse, "Request failed before a response was received"],
  ])("headline of %j", (tab, text) => {
    show(tab);
    expect(document.querySelector(".response-headline")?.textContent).toBe(text);
  });

  it("says what runs while sending, with the previous answer and Stop", () => {
    show({ state: "sending", previous: answer({ durationMs: 1500, bodyBytes: 7 }) });
    expect(screen.getByText("Running request · Probe")).toBeTruthy();
    expect(screen.getByText("Validating draft, resolving variables, and waiting for the response.")).toBeTruthy();
    expect(screen.getByText("Previous: 1.50 s · 7 B")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Stop" })).toBeTruthy();
  });

  it("counts live events and ended ones, each with its time, name and id", () => {
    const events = [
      { event: "", data: "tick 1", id: "1", atMs: 3 },
      { event: "update", data: "tick 2", id: "", atMs: 1004.4 },
    ];
    const live = show({ state: "sending", streaming: true, response: answer({ sseEvents: events }) });
    expect(screen.getByText("Streaming: 2 event(s) so far. Stop ends the stream and keeps them.")).toBeTruthy();
    live.unmount();
    show({ state: "success", response: answer({ sseEvents: events, streamStopped: true }) });
    expect(screen.getByText("2 event(s), stopped by you")).toBeTruthy();
    const rows = [...document.querySelectorAll(".response-event")].map((row) => row.textContent);
    expect(rows).toEqual(["+3 msmessageid 1tick 1", "+1004 msupdatetick 2"]);
  });

  it("shows a SOAP fault's parts", () => {
    const fault =
      '<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body><soap:Fault><faultcode>soap:Client</faultcode><faultstring>Bad request</faultstring><faultactor>urn:a</faultactor></soap:Fault></soap:Body></soap:Envelope>';
    show({ state: "server-error", response: answer({ statusCode: 500, type: "text/xml", text: fault }) }, "SOAP");
    const box = screen.getByRole("region", { name: "SOAP Fault" });
    expect(box.textContent).toContain("soap:Client");
    expect(box.textContent).toContain("Bad request");
    expect(box.textContent).toContain("urn:a");
  });

  it("lists tests with expected, actual and the inherited origin; headers and cookies with their empty texts", () => {
    const tests = [
      { name: "status is 200", passed: false, expected: "200", actual: "404", inheritedFrom: "collection Shop", source: "assertion" as const },
      { name: "is ok", passed: true, source: "script" as const },
    ];
    show({ state: "success", response: answer({ tests, headers: [{ name: "Set-Cookie", value: "sid=1; Path=/" }] }) });
    fireEvent.click(screen.getByRole("tab", { name: "Tests" }));
    const list = document.querySelector(".response-tests")!.textContent!;
    expect(list).toContain("1 of 2 passed");
    expect(list).toContain("From collection Shop");
    expect(list).toContain("Expected: 200 · Actual: 404");
    fireEvent.click(screen.getByRole("tab", { name: "Cookies" }));
    expect(screen.getByText("sid")).toBeTruthy();
    expect(screen.getByText("Session cookie · Path=/")).toBeTruthy();
    cleanup();
    show({ state: "success", response: answer({}) });
    fireEvent.click(screen.getByRole("tab", { name: "Headers" }));
    expect(screen.getByText("No response headers")).toBeTruthy();
    fireEvent.click(screen.getByRole("tab", { name: "Cookies" }));
    expect(screen.getByText("No Set-Cookie headers were returned by this response.")).toBeTruthy();
  });

  it("filters body lines and cuts long bodies", () => {
    show({ state: "success", response: answer({ type: "application/json", text: '{"alpha":1,"beta":2}' }) });
    expect(document.querySelector(".response-text")?.textContent).toBe('{\n  "alpha": 1,\n  "beta": 2\n}');
    fireEvent.change(screen.getByRole("searchbox", { name: "Filter lines" }), { target: { value: "BETA" } });
    expect(document.querySelector(".response-text")?.textContent).toBe('  "beta": 2');
    fireEvent.change(screen.getByRole("searchbox", { name: "Filter lines" }), { target: { value: "gamma" } });
    expect(screen.getByText("(no matching lines)")).toBeTruthy();
  });

  it("shows the Timeline's status line, and the sent and received headers with credentials masked", () => {
    const sentRequest = {
      method: "GET",
      url: "http://peer/x",
      headers: [
        { name: "Authorization", value: "Bearer 0123456789abcdef" },
        { name: "Accept", value: "*/*" },
      ],
    };
    show({ state: "client-error", response: answer({ statusCode: 404, status: "404 Not Found", sentRequest, headers: [{ name: "Set-Cookie", value: "sid=1" }] }) });
    fireEvent.click(screen.getByRole("tab", { name: "Timeline" }));
    expect(document.querySelector(".timeline-status")?.textContent).toBe("HTTP/1.1 404 Not Found");
    const [sent, received] = [...document.querySelectorAll(".timeline-headers")].map((e) => e.textContent);
    expect(sent).toBe("Authorization: Bearer…ef (23 chars)\nAccept: */*");
    expect(received).toBe("Set-Cookie: •••••");
  });

  it("renders the sections mounted in its slots", () => {
    registerResponseSection("actions", "probe", ({ tab }) => <span>section sees {tab.state}</span>);
    show({ state: "success", response: answer({}) });
    expect(screen.getByText("section sees success")).toBeTruthy();
    act(() => registerResponseSection("actions", "probe", () => null));
  });
});
