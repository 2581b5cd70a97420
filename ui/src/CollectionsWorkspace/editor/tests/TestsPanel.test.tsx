// The Tests tab in jsdom over a real draft, with the last response taken from the recording
// request peer: the table's choices, live cells, "Generate from response", inherited checks.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import {
  applyDraftPatch,
  newDraft,
  readRequestSettings,
  readScopeSettings,
  writeRequestSettings,
  type RequestDraft,
  type ScopeLink,
} from "../../../requests/model";
import { nodeSender, startScriptedPeer, type ScriptedPeer } from "../../../test/peers";
import type { EditorPanelProps } from "../registry";
import type { ShownResponse } from "../../send/types";
import { useCollectionsStore } from "../../store";
import { TestsPanel } from "./TestsPanel";

let peer: ScriptedPeer<unknown>;
beforeAll(async () => {
  peer = await startScriptedPeer("request_peer.mjs");
});
afterAll(() => peer.stop());
afterEach(cleanup);

let latest: RequestDraft;

function Harness({ start, chain }: { start: RequestDraft; chain: ScopeLink[] }) {
  const [draft, setDraft] = useState(start);
  latest = draft;
  const props: EditorPanelProps = {
    draft,
    settings: readRequestSettings(draft.settingsJson),
    chain,
    variables: () => ({ expectedStatus: "200" }),
    canWrite: true,
    onPatch: (patch) => setDraft((d) => applyDraftPatch(d, patch)),
    onSettings: (change) => setDraft((d) => applyDraftPatch(d, { settingsJson: writeRequestSettings(change(readRequestSettings(d.settingsJson))) })),
  };
  return <TestsPanel {...props} />;
}

function mount(assertions: unknown, chain: ScopeLink[] = []) {
  const settings = readRequestSettings(JSON.stringify({ http: { assertions } }));
  const draft = { ...newDraft("HTTP"), settingsJson: writeRequestSettings(settings) };
  render(<Harness start={draft} chain={chain} />);
  return draft.id;
}

async function send(requestId: string) {
  const result = await nodeSender({ method: "GET", url: `${peer.url}/users/1`, headers: [], body: new Uint8Array(), timeoutMs: 5000, disableRedirects: true, skipTlsVerification: false });
  // As Send keeps the answer with the tab.
  const shown: ShownResponse = {
    body: new TextDecoder().decode(result.body),
    raw: result.body,
    bodyBytes: result.body.length,
    durationMs: result.durationMs,
    headers: result.headers,
    status: result.status,
    statusCode: result.statusCode,
    sentRequest: { method: "GET", url: `${peer.url}/users/1`, headers: [] },
    sentAt: new Date().toISOString(),
    tests: [],
  };
  act(() => useCollectionsStore.setState((s) => ({ responses: { ...s.responses, [requestId]: { state: "success", response: shown } } })));
}

const storedList = () => (JSON.parse(latest.settingsJson) as { http: { assertions?: Record<string, unknown>[] } }).http.assertions ?? [];
const rows = () => within(screen.getByRole("table", { name: "Assertions" })).getAllByRole("row").slice(1);
const cell = (row: HTMLElement) => row.querySelector(".live-result") as HTMLElement;
const status = { id: "s", enabled: true, source: "status", path: "", operator: "equals", expected: "{{expectedStatus}}", label: "" };

describe("the checks table", () => {
  it("says there are none, and Add assertion adds the default check", () => {
    mount("not a list");
    expect(screen.getByText("No assertions yet")).toBeTruthy();
    expect(screen.getByText("Add a check such as “status equals 200” or “$.id exists”, or send the request and generate checks from its response.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Add assertion" }));
    expect(storedList()).toMatchObject([{ source: "status", operator: "equals", expected: "200", enabled: true }]);
    expect(cell(rows()[0]).textContent).toBe("not sent yet");
  });

  it("changing the source applies its defaults; the path shows only where the source has one", () => {
    mount([status]);
    const row = rows()[0];
    expect(within(row).getAllByText("—")).toHaveLength(1);
    fireEvent.change(within(row).getByRole("combobox", { name: "Source" }), { target: { value: "header" } });
    expect(storedList()[0]).toMatchObject({ id: "s", source: "header", path: "Content-Type", operator: "contains", expected: "json" });
    const path = within(rows()[0]).getByRole("textbox", { name: "Header / JSON path" });
    expect(path.getAttribute("placeholder")).toBe("Content-Type");
    fireEvent.change(within(rows()[0]).getByRole("combobox", { name: "Operator" }), { target: { value: "exists" } });
    expect(within(rows()[0]).queryByRole("textbox", { name: "Expected" })).toBeNull();
    fireEvent.change(within(rows()[0]).getByRole("combobox", { name: "Source" }), { target: { value: "ai" } });
    const aiPath = within(rows()[0]).getByRole("textbox", { name: "Header / JSON path" });
    expect(aiPath.getAttribute("title")).toBe("Judge only this part of a JSON response; leave empty to judge the whole body.");
    expect(within(rows()[0]).getByRole("textbox", { name: "Expected" }).getAttribute("placeholder")).toBe("e.g. The reply is polite, in English and names the order number");
  });

  it("lists a stored operator the source does not offer first, and keeps it", () => {
    mount([{ ...status, operator: "isType", expected: "number" }]);
    const options = within(within(rows()[0]).getByRole("combobox", { name: "Operator" })).getAllByRole("option");
    expect(options.map((o) => o.getAttribute("value"))).toEqual(["isType", "equals", "notEquals", "lessThan", "lessThanOrEqual", "greaterThan", "greaterThanOrEqual"]);
    expect((within(rows()[0]).getByRole("combobox", { name: "Operator" }) as HTMLSelectElement).value).toBe("isType");
    expect(within(rows()[0]).getByRole("textbox", { name: "Expected" }).getAttribute("placeholder")).toBe("string, number, array…");
  });

  it("keeps stored entries it cannot read when the list is edited", () => {
    const future = { id: "f", source: "grpcStatus", operator: "equals", expected: "0" };
    mount([status, future]);
    expect(rows()).toHaveLength(1);
    fireEvent.click(within(rows()[0]).getByRole("checkbox", { name: "Enabled" }));
    expect(storedList()).toEqual([{ ...status, enabled: false }, future]);
  });
});

describe("against the last response", () => {
  it("Generate from response waits for a send, then appends suggestions once", async () => {
    const id = mount([]);
    const generate = screen.getByRole("button", { name: "Generate from response" });
    expect((generate as HTMLButtonElement).disabled).toBe(true);
    expect(generate.getAttribute("title")).toBe("Send the request first");
    expect(screen.getByText("Send the request first", { selector: "span" })).toBeTruthy();
    await send(id);
    expect((generate as HTMLButtonElement).disabled).toBe(false);
    expect(generate.getAttribute("title")).toBe("Add checks based on the last response");
    fireEvent.click(generate);
    const first = storedList().map((a) => `${a.source} ${a.path} ${a.operator}`);
    expect(first).toEqual(["status  equals", "header Content-Type equals", "duration  lessThan", "json $.method exists", "json $.path exists", "json $.url exists", "json $.headers exists", "json $.body exists"]);
    fireEvent.click(generate);
    expect(storedList()).toHaveLength(first.length);
    for (const row of rows()) expect(cell(row).dataset.state).toBe("pass");
  });

  it("shows a pass with the status, a fail with missing, and off for a disabled row", async () => {
    const id = mount([
      status,
      { id: "h", enabled: true, source: "header", path: "X-Missing", operator: "exists", expected: "", label: "" },
      { id: "d", enabled: false, source: "status", path: "", operator: "equals", expected: "500", label: "" },
      { id: "a", enabled: true, source: "ai", path: "", operator: "satisfies", expected: "polite", label: "" },
      { id: "j", enabled: true, source: "json", path: "$.path", operator: "equals", expected: "/users/1", label: "" },
    ]);
    expect(rows().map((r) => cell(r).textContent)).toEqual(["not sent yet", "not sent yet", "not sent yet", "judged on Send", "not sent yet"]);
    await send(id);
    const cells = rows().map(cell);
    expect(cells.map((c) => [c.dataset.state, c.querySelector(".live-actual")?.textContent ?? c.textContent])).toEqual([
      ["pass", "200"],
      ["fail", "missing"],
      ["off", "off"],
      ["judged", "judged on Send"],
      ["pass", "/users/1"],
    ]);
    expect(cells[1].getAttribute("title")).toBe("The value is missing from the response.");
    expect(within(cells[0]).getByRole("img", { name: "Passed" })).toBeTruthy();
  });

  it("lists a collection's checks under Inherited with its name and a live result", async () => {
    const collection: ScopeLink = {
      kind: "collection",
      id: "c1",
      name: "Payments API",
      settings: readScopeSettings(JSON.stringify({ assertions: [{ id: "c", source: "status", operator: "lessThan", expected: "{{limit}}", enabled: true }] })),
    };
    const folder: ScopeLink = {
      kind: "folder",
      id: "f1",
      name: "Refunds",
      settings: readScopeSettings(JSON.stringify({ assertions: [{ id: "off", source: "status", operator: "equals", expected: "1", enabled: false }] })),
    };
    const id = mount([], [collection, folder]);
    const inherited = screen.getByRole("region", { name: "Inherited" });
    expect(within(inherited).getAllByRole("listitem")).toHaveLength(1);
    expect(inherited.querySelector(".inherited-name")?.textContent).toBe("Status code is less than {{limit}}");
    expect(within(inherited).getByText("Collection · Payments API")).toBeTruthy();
    await send(id);
    const live = inherited.querySelector(".live-result") as HTMLElement;
    expect(live.dataset.state).toBe("fail");
    expect(live.getAttribute("title")).toBe('Cannot compare "200" with "{{limit}}" as numbers.');
  });
});
