// The local model picker against the fake model server: the list loaded on every change of mode
// or address, a missing saved model replaced by the first one and saved, the runtime's address,
// and the failure texts.
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { useModelPeer } from "./testing/modelPeer";
import { LocalModelPicker, loadModelSettings, type ModelSettings } from ".";

// A loaded machine may take more than the default second to draw the first list.
configure({ asyncUtilTimeout: 10_000 });

const peer = useModelPeer({ models: ["qwen", "llama"] });
afterEach(() => {
  cleanup();
  localStorage.clear();
});

let current: ModelSettings;
function Host({ start, list }: { start: ModelSettings; list?: (base: string) => Promise<string[]> }) {
  const [settings, setSettings] = useState(start);
  current = settings;
  return (
    <>
      <button onClick={() => setSettings({ ...settings, mode: settings.mode === "local" ? "hybrid" : "local" })}>mode</button>
      <LocalModelPicker settings={settings} onChange={setSettings} list={list} />
    </>
  );
}

function mount(start: Partial<ModelSettings> = {}, list?: (base: string) => Promise<string[]>) {
  const client = new QueryClient();
  render(
    <QueryClientProvider client={client}>
      <Host start={{ baseUrl: peer().baseUrl, mode: "local", model: "", runtime: "custom", ...start }} list={list} />
    </QueryClientProvider>,
  );
}

const gets = () => peer().log.filter((e) => e.method === "GET").length;
const status = () => screen.getByRole("status").textContent;

describe("LocalModelPicker", () => {
  it("chooses and saves the first model when the saved one is missing, and keeps one that is offered", async () => {
    mount({ model: "gone" });
    await waitFor(() => expect(current.model).toBe("llama"));
    expect(loadModelSettings()).toEqual({ ...current });
    expect((screen.getByLabelText("Model") as HTMLSelectElement).value).toBe("llama");
    expect([...(screen.getByLabelText("Model") as HTMLSelectElement).options].map((o) => o.value)).toEqual(["llama", "qwen"]);

    fireEvent.change(screen.getByLabelText("Model"), { target: { value: "qwen" } });
    expect(loadModelSettings().model).toBe("qwen");
    expect(gets()).toBe(1);
  });

  it("loads the list again on every change of mode or address", async () => {
    mount({ model: "qwen" });
    await waitFor(() => expect(gets()).toBe(1));
    fireEvent.click(screen.getByText("mode"));
    await waitFor(() => expect(gets()).toBe(2));
    fireEvent.click(screen.getByText("mode"));
    await waitFor(() => expect(gets()).toBe(3));
    fireEvent.change(screen.getByLabelText("Address"), { target: { value: `${peer().baseUrl}/` } });
    await waitFor(() => expect(gets()).toBe(4));
    expect(loadModelSettings().baseUrl).toBe(`${peer().baseUrl}/`);
    expect(current.model).toBe("qwen");
  });

  it("a runtime brings its default address", async () => {
    mount({ model: "qwen" });
    fireEvent.change(screen.getByLabelText("Runtime"), { target: { value: "lmstudio" } });
    expect(current).toMatchObject({ runtime: "lmstudio", baseUrl: "http://127.0.0.1:1234/v1" });
    expect(loadModelSettings()).toMatchObject({ runtime: "lmstudio", baseUrl: "http://127.0.0.1:1234/v1" });
    expect((screen.getByLabelText("Address") as HTMLInputElement).value).toBe("http://127.0.0.1:1234/v1");
  });

  it.each<[string, (base: string) => Promise<string[]>, string]>([
    ["the client's own failure text", () => Promise.reject("The local model answered 500: busy"), "The local model answered 500: busy"],
    ["a failure without text", () => Promise.reject(""), "No local model server answered at this address."],
    ["an empty list", async () => [], "No local model server answered at this address."],
  ])("shows %s", async (_, list, text) => {
    mount({ model: "kept" }, list);
    await waitFor(() => expect(status()).toBe(text));
    expect(current.model).toBe("kept");
  });

  it("an address off this computer lists nothing and asks nobody", async () => {
    mount({ baseUrl: "http://printer.local:11434/v1", model: "kept" });
    await waitFor(() => expect(status()).toBe("No local model server answered at this address."));
    expect(peer().log).toEqual([]);
  });
});
