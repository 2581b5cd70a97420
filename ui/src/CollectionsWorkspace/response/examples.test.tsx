// Example responses against the real stand-in: "Save as example" (the name's limit, the transfer
// headers left out, a failed save keeping the dialog), the section's texts, tones, cut bodies,
// "Make default" and the confirmed "Delete example", and the section without write permission.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { setClientTransport, quelvarClient } from "../../server/clients";
import { createServerTransport } from "../../server/transport";
import { startStandinChild, type StandinChild } from "../../test/standin";
import { resetCollectionsStore, useCollectionsStore } from "../store";
import { ExamplesSection } from "./ExamplesSection";
import { SaveExampleDialog } from "./SaveExampleDialog";
import { exampleBodyText, exampleTone } from "./examples";

// Rendering the first time and the stand-in's answers take long on a busy machine.
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

let standin: StandinChild;
let queries: QueryClient;

beforeAll(async () => {
  standin = await startStandinChild();
});
afterAll(() => standin.stop());
beforeEach(async () => {
  await standin.reset();
  await standin.addToken("tok");
  resetCollectionsStore();
  setClientTransport(createServerTransport({ baseUrl: standin.apiUrl, clientKind: "web", clientVersion: "", token: () => "tok", sessionRules: false }));
  queries = new QueryClient({ defaultOptions: { queries: { retry: false } } });
});
afterEach(() => {
  cleanup();
  setClientTransport(undefined);
});

const wrap = (node: ReactNode) => render(<QueryClientProvider client={queries}>{node}</QueryClientProvider>);

const response = {
  status: "200 OK",
  statusCode: 200,
  headers: [
    { name: "Content-Type", value: "application/json" },
    { name: "Date", value: "Thu, 01 Jan 2026 00:00:00 GMT" },
    { name: "Content-Length", value: "11" },
    { name: "X-Trace", value: "t1" },
  ],
  body: '{"ok":true}',
};

const listed = async (requestId: string) => (await quelvarClient().listRequestExamples({ requestId })).examples;
const save = (example: { name: string; statusCode: number; body?: string; isDefault?: boolean; sortOrder?: number }) =>
  quelvarClient().saveRequestExample({ example: { requestId: "req-1", body: "", ...example } });

describe("Save as example", () => {
  it("saves the response under the typed name without the transfer headers, and says so", async () => {
    let closed = false;
    wrap(<SaveExampleDialog requestId="req-1" response={response} onClose={() => (closed = true)} />);
    const field = screen.getByRole("textbox", { name: "Name" });
    expect(field.getAttribute("placeholder")).toBe("200 OK");
    fireEvent.change(field, { target: { value: "ok" } });
    fireEvent.click(screen.getByRole("button", { name: "Save example" }));
    await waitFor(() => expect(closed).toBe(true));
    expect(useCollectionsStore.getState().status.text).toBe("Saved as an example.");
    const [example] = await listed("req-1");
    expect([example.name, example.statusCode, example.body, example.isDefault]).toEqual(["ok", 200, '{"ok":true}', false]);
    expect(example.headers.map((h) => [h.name, h.value])).toEqual([
      ["Content-Type", "application/json"],
      ["X-Trace", "t1"],
    ]);
  });

  it("cannot save a name over 200 characters; an empty name saves under the status", async () => {
    let closed = false;
    wrap(<SaveExampleDialog requestId="req-1" response={{ ...response, status: "", statusCode: 204 }} onClose={() => (closed = true)} />);
    const field = screen.getByRole("textbox", { name: "Name" });
    expect(field.getAttribute("placeholder")).toBe("204");
    const button = screen.getByRole("button", { name: "Save example" }) as HTMLButtonElement;
    fireEvent.change(field, { target: { value: "x".repeat(201) } });
    expect(button.disabled).toBe(true);
    expect(screen.getByText("The name can have at most 200 characters.")).toBeTruthy();
    fireEvent.submit(field.closest("form")!);
    fireEvent.change(field, { target: { value: "x".repeat(200) } });
    expect(button.disabled).toBe(false);
    fireEvent.change(field, { target: { value: "" } });
    fireEvent.click(button);
    await waitFor(() => expect(closed).toBe(true));
    expect((await listed("req-1")).map((e) => e.name)).toEqual(["204"]);
  });

  it("a failed save says so and keeps the dialog with the name", async () => {
    await standin.fault("SaveRequestExample", { code: "Internal", message: "disk full", count: 1 });
    let closed = false;
    wrap(<SaveExampleDialog requestId="req-1" response={response} onClose={() => (closed = true)} />);
    fireEvent.change(screen.getByRole("textbox", { name: "Name" }), { target: { value: "kept" } });
    fireEvent.click(screen.getByRole("button", { name: "Save example" }));
    expect(await screen.findByText("The example could not be saved.")).toBeTruthy();
    expect(closed).toBe(false);
    expect((screen.getByRole("textbox", { name: "Name" }) as HTMLInputElement).value).toBe("kept");
    // The second try goes through.
    fireEvent.click(screen.getByRole("button", { name: "Save example" }));
    await waitFor(() => expect(closed).toBe(true));
    expect((await listed("req-1")).map((e) => e.name)).toEqual(["kept"]);
  });
});

describe("the Example responses section", () => {
  it("tones the status, cuts long bodies and names empty ones", () => {
    expect([199, 200, 299, 300, 399, 400, 404, 500].map(exampleTone)).toEqual(["ok", "ok", "ok", "redirect", "redirect", "error", "error", "error"]);
    expect(exampleBodyText("")).toBe("(empty body)");
    expect(exampleBodyText("a".repeat(4000))).toBe("a".repeat(4000));
    expect(exampleBodyText("a".repeat(4003))).toBe(`${"a".repeat(4000)}\n… 3 more characters`);
  });

  it("lists the examples; Make default moves the mark; Delete asks for a second click", async () => {
    await save({ name: "Created", statusCode: 201, body: '{"id":1}', isDefault: true, sortOrder: 0 });
    await save({ name: "Missing", statusCode: 404, sortOrder: 1 });
    wrap(<ExamplesSection requestId="req-1" canWrite />);
    expect(screen.getByText("Loading examples...")).toBeTruthy();
    await screen.findByText("Missing");
    const cards = () => [...document.querySelectorAll(".example-card")].map((card) => card.querySelector(".example-head")?.textContent);
    expect(cards()).toEqual(["201Createddefault" + "Delete example", "404MissingMake defaultDelete example"]);
    expect(document.querySelector(".example-status.error")?.textContent).toBe("404");
    expect(screen.getByText("(empty body)")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Make default" }));
    await waitFor(() => expect(cards()[1]).toContain("default"));
    expect((await listed("req-1")).map((e) => [e.name, e.isDefault])).toEqual([
      ["Created", false],
      ["Missing", true],
    ]);

    const [remove] = screen.getAllByRole("button", { name: "Delete example" });
    fireEvent.click(remove);
    expect((await listed("req-1")).length).toBe(2);
    fireEvent.click(screen.getByRole("button", { name: "Delete “Created”? Click again" }));
    await waitFor(() => expect(cards()).toHaveLength(1));
    expect((await listed("req-1")).map((e) => e.name)).toEqual(["Missing"]);
  });

  it("a failed change says so and keeps the list", async () => {
    await save({ name: "Only", statusCode: 200 });
    wrap(<ExamplesSection requestId="req-1" canWrite />);
    await screen.findByText("Only");
    await standin.fault("DeleteRequestExample", { code: "PermissionDenied", message: "no", count: 1 });
    fireEvent.click(screen.getByRole("button", { name: "Delete example" }));
    fireEvent.click(screen.getByRole("button", { name: /Click again/ }));
    expect(await screen.findByText("The example could not be changed.")).toBeTruthy();
    expect(screen.getByText("Only")).toBeTruthy();
  });

  it("without write permission shows no changes; empty and unavailable texts", async () => {
    await save({ name: "Read only", statusCode: 302 });
    const view = wrap(<ExamplesSection requestId="req-1" canWrite={false} />);
    await screen.findByText("Read only");
    expect(screen.queryByRole("button")).toBeNull();
    view.unmount();
    wrap(<ExamplesSection requestId="req-none" canWrite />);
    expect(await screen.findByText("No examples yet. Send the request and use Save as example in the response.")).toBeTruthy();
    cleanup();
    await standin.fault("ListRequestExamples", { code: "Unavailable", message: "down" });
    await act(async () => {
      wrap(<ExamplesSection requestId="req-2" canWrite />);
    });
    expect(await screen.findByText("Examples are unavailable.")).toBeTruthy();
  });
});
