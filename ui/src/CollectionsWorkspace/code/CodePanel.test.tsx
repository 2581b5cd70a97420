// The request-as-code panel in jsdom: the side-panel point of the request editor (one panel at a
// time), the panel's texts, stored language and options, Resolve variables, Copy, and
// preparation that runs once per change.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defaultAuthFields, readRequestSettings, scopeChain, type RequestDraft } from "../../requests/model";
import type { EditorPanelProps } from "../editor/registry";
import { registerSidePanel, variablesSidePanelId } from "../editor/registry";
import { RequestEditor } from "../editor/RequestEditor";
import { toggleSidePanel, useCollectionsStore } from "../store";
import CodePanel, { copiedMs } from "./CodePanel";
import { languageKey, optionsKey } from "./languages";
import { codeTexts } from "./strings";

afterEach(() => {
  cleanup();
  localStorage.clear();
  vi.useRealTimers();
  useCollectionsStore.setState({ sidePanel: null });
});

const httpSettings = (http: Record<string, unknown> = {}) =>
  JSON.stringify({ http: { headers: [], authMode: "Inherit auth", auth: defaultAuthFields("{{token}}"), ...http } });

function draftOf(change: Partial<RequestDraft> = {}): RequestDraft {
  return { id: "r1", name: "Echo", protocol: "HTTP", method: "GET", url: "http://127.0.0.1:9/u?id={{$guid}}", body: "", docsMarkdown: "", settingsJson: httpSettings(), ...change };
}

const chain = scopeChain({ id: "c", name: "C", settingsJson: JSON.stringify({ auth: { mode: "Bearer token", bearerToken: "{{token}}" } }) }, "", []);

function props(draft: RequestDraft, variables: Record<string, string> = { token: "t1" }): EditorPanelProps {
  return { draft, settings: readRequestSettings(draft.settingsJson), chain, variables: () => variables, canWrite: true, onPatch: vi.fn(), onSettings: vi.fn() };
}

const snippetText = async () => (await screen.findByLabelText(/ snippet$/, {}, { timeout: 10_000 })).textContent ?? "";

describe("side panels of the request editor", () => {
  beforeEach(() => {
    registerSidePanel({ id: variablesSidePanelId, label: "Request variable usage", protocols: null, component: () => <p>variables here</p> });
  });

  // The panel is its own chunk, loaded on first opening: a busy machine may take a while.
  it("shows one side panel at a time and toggles it", { timeout: 30_000 }, async () => {
    const context = { client: new QueryClient(), organizationId: "o", workspaceId: "w" };
    render(
      <QueryClientProvider client={context.client}>
        <RequestEditor draft={draftOf()} chain={chain} context={context} canWrite saving={false} hasBase={false} onSave={vi.fn()} onHistory={vi.fn()} />
      </QueryClientProvider>,
    );
    const group = screen.getByRole("group", { name: "Side panels" });
    fireEvent.click(within(group).getByTitle(codeTexts.panel));
    const aside = await screen.findByRole("complementary", { name: codeTexts.panel }, { timeout: 20_000 });
    expect(within(aside).getByRole("heading").textContent).toBe("Request as code (cURL, fetch, Python, Go …)");
    expect(await snippetText()).toContain("--url 'http://127.0.0.1:9/u?id={{$guid}}'");

    act(() => toggleSidePanel(variablesSidePanelId));
    expect(screen.getAllByRole("complementary")).toHaveLength(1);
    expect(screen.getByText("variables here")).toBeTruthy();
    expect(screen.queryByRole("complementary", { name: codeTexts.panel })).toBeNull();

    act(() => toggleSidePanel(variablesSidePanelId));
    expect(screen.queryAllByRole("complementary")).toHaveLength(0);

    fireEvent.click(within(group).getByTitle(codeTexts.panel));
    await screen.findByRole("complementary", { name: codeTexts.panel }, { timeout: 20_000 });
    fireEvent.click(screen.getByRole("button", { name: `Close ${codeTexts.panel}` }));
    expect(screen.queryAllByRole("complementary")).toHaveLength(0);
  });
});

describe("the code panel", () => {
  it.each([
    [draftOf({ protocol: "gRPC" }), codeTexts.httpOnly],
    [draftOf({ url: "  " }), codeTexts.enterUrl],
  ])("says why there is no snippet", async (draft, message) => {
    render(<CodePanel {...props(draft)} />);
    expect((await screen.findByRole("status")).textContent).toBe(message);
  });

  it("keeps references with Resolve off and resolves them, with the warning, when on", async () => {
    render(<CodePanel {...props(draftOf())} />);
    expect(screen.getByText(codeTexts.noScripts)).toBeTruthy();
    expect(screen.getByText(codeTexts.resolveHint)).toBeTruthy();
    const off = await snippetText();
    expect(off).toContain("{{$guid}}");
    expect(off).toContain("--header 'Authorization: Bearer {{token}}'");
    expect(screen.queryByText(codeTexts.resolvedWarning)).toBeNull();

    fireEvent.click(screen.getByLabelText(codeTexts.resolve));
    expect(screen.getByRole("alert").textContent).toBe("The snippet contains resolved values, possibly secrets. Share it carefully.");
    await vi.waitFor(async () => expect(await snippetText()).toContain("Bearer t1"));
    expect(await snippetText()).not.toContain("{{$guid}}");
  });

  it("stores the language; Ruby's settings offer only the time-out and trimming", async () => {
    render(<CodePanel {...props(draftOf())} />);
    fireEvent.change(screen.getByLabelText(codeTexts.language), { target: { value: "ruby" } });
    expect(localStorage.getItem(languageKey)).toBe("ruby");
    const settings = screen.getByRole("group", { name: "Settings for Ruby (Net::HTTP)" });
    expect(within(settings).getAllByRole("spinbutton").map((e) => e.closest("label")?.textContent)).toEqual([codeTexts.timeout]);
    expect(within(settings).getAllByRole("checkbox").map((e) => e.closest("label")?.textContent)).toEqual([codeTexts.trimBody]);
    expect(await snippetText()).toContain("Net::HTTP::Get.new(uri)");
  });

  it("reads stored options within their bounds", async () => {
    localStorage.setItem(optionsKey, JSON.stringify({ go: { indentCount: 0 }, python: { indentCount: 9, timeoutMs: 90_000_000 } }));
    localStorage.setItem(languageKey, "go");
    render(<CodePanel {...props(draftOf())} />);
    expect((screen.getByLabelText(codeTexts.indentCount) as HTMLInputElement).value).toBe("1");
    fireEvent.change(screen.getByLabelText(codeTexts.language), { target: { value: "python" } });
    expect((screen.getByLabelText(codeTexts.indentCount) as HTMLInputElement).value).toBe("8");
    expect((screen.getByLabelText(codeTexts.timeout) as HTMLInputElement).value).toBe("86400000");
    expect(await snippetText()).toContain("timeout=86400");
  });

  it("changes options and stores them per language", async () => {
    render(<CodePanel {...props(draftOf())} />);
    fireEvent.change(screen.getByLabelText(codeTexts.timeout), { target: { value: "1500" } });
    fireEvent.click(screen.getByLabelText(codeTexts.followRedirects));
    expect(JSON.parse(localStorage.getItem(optionsKey)!)).toEqual({ curl: { indentCount: 2, indentType: "space", timeoutMs: 1500, followRedirects: false, trimBody: false } });
    const text = await snippetText();
    expect(text).toContain("--max-time 1.5");
    expect(text).not.toContain("--location");
  });

  it("copies exactly the text it shows and confirms for 1.6 s", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    render(<CodePanel {...props(draftOf({ url: "http://127.0.0.1:9/<img src=x onerror=alert(1)>" }))} />);
    const shown = await snippetText();
    expect(screen.getByLabelText(/ snippet$/).querySelector("img")).toBeNull();
    vi.useFakeTimers();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: codeTexts.copy })));
    expect(writeText).toHaveBeenCalledWith(shown);
    expect(screen.getByRole("button", { name: codeTexts.copied })).toBeTruthy();
    act(() => vi.advanceTimersByTime(copiedMs - 1));
    expect(screen.getByRole("button", { name: codeTexts.copied })).toBeTruthy();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole("button", { name: codeTexts.copy })).toBeTruthy();
  });

  it("prepares once per change: a form-data boundary stays while only the options change", async () => {
    const draft = draftOf({ method: "POST", body: "a=1", settingsJson: httpSettings({ bodyMode: "form-data" }) });
    const { rerender } = render(<CodePanel {...props(draft)} />);
    const boundary = async () => /boundary=(----QuelvarFormBoundary[0-9a-f]{16})/.exec(await snippetText())?.[1];
    await vi.waitFor(async () => expect(await boundary()).toBeDefined());
    const first = await boundary();
    rerender(<CodePanel {...props({ ...draft })} />);
    fireEvent.change(screen.getByLabelText(codeTexts.indentCount), { target: { value: "4" } });
    expect(await snippetText()).toContain("\n    --url");
    expect(await boundary()).toBe(first);
    rerender(<CodePanel {...props({ ...draft, body: "a=2" })} />);
    await vi.waitFor(async () => expect(await boundary()).not.toBe(first));
  });
});
