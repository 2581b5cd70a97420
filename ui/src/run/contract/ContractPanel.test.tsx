// The contract panel in jsdom, for what the browser test does not reach: a server that refuses the
// save, an earlier contract that cannot be compared, and a reader without write permission.
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { ContractPanel } from "./ContractPanel";

afterEach(cleanup);

const pets = "openapi: 3.0.0\npaths:\n  /pets:\n    get:\n      responses:\n        '200': { description: ok }\n";
const file = (text: string, name = "pets.yaml") => new File([text], name, { type: "application/yaml" });

function pick(input: HTMLElement, chosen: File) {
  fireEvent.change(input, { target: { files: [chosen] } });
}

describe("ContractPanel", () => {
  it("saves the new settings and shows no change summary when the earlier document cannot be compared", async () => {
    // A stored spec that is an object but no longer reads as a document.
    const settings = JSON.stringify({ variables: { v: "1" }, contract: { enabled: true, source: "old.json", spec: { info: {} } } });
    const onSave = vi.fn(async () => true);
    const { container } = render(<ContractPanel settingsJson={settings} canWrite onSave={onSave} />);
    expect(screen.getByText("old.json")).toBeTruthy();
    pick(screen.getByLabelText("Attach a new version"), file(pets));
    await waitFor(() => expect(onSave).toHaveBeenCalledTimes(1));
    const saved = JSON.parse((onSave.mock.calls[0] as unknown as [string])[0]);
    expect(saved.contract).toMatchObject({ enabled: true, source: "pets.yaml" });
    expect(saved.variables).toEqual({ v: "1" });
    await waitFor(() => expect(container.querySelector(".contract-busy")).toBeNull());
    expect(container.querySelector(".contract-changes")).toBeNull();
    expect(container.querySelector(".contract-error")).toBeNull();
  });

  it("shows no summary when the server refuses the save", async () => {
    const settings = JSON.stringify({ contract: { source: "pets.yaml", spec: { openapi: "3.0.0", paths: {} } } });
    const onSave = vi.fn(async () => false);
    const { container } = render(<ContractPanel settingsJson={settings} canWrite onSave={onSave} />);
    pick(screen.getByLabelText("Attach a new version"), file(pets, "v2.yaml"));
    await waitFor(() => expect(onSave).toHaveBeenCalledTimes(1));
    await waitFor(() => expect(container.querySelector(".contract-busy")).toBeNull());
    expect(container.querySelector(".contract-changes")).toBeNull();
  });

  it("lets a reader see the contract but change nothing", () => {
    const settings = JSON.stringify({ contract: { enabled: false, source: "pets.yaml", spec: { openapi: "3.0.0" }, savedAt: "2026-01-02T03:04:05.000Z" } });
    const { container } = render(<ContractPanel settingsJson={settings} canWrite={false} onSave={async () => true} />);
    const toggle = screen.getByRole("switch") as HTMLInputElement;
    expect(toggle.checked).toBe(false);
    expect(toggle.disabled).toBe(true);
    expect(container.querySelector("input[type=file]")).toBeNull();
    expect(screen.getByText("You can read this collection's contract but not change it.")).toBeTruthy();
    expect(container.querySelector(".contract-saved-at")?.textContent).toBe(new Date("2026-01-02T03:04:05.000Z").toLocaleString());
  });

  it("offers the first attachment when the collection has none", () => {
    render(<ContractPanel settingsJson="{}" canWrite onSave={async () => true} />);
    expect(screen.getByText("No contract attached. Attach an OpenAPI 3 or Swagger 2 document (JSON or YAML).")).toBeTruthy();
    expect(screen.getByLabelText("Attach document")).toBeTruthy();
    expect(screen.queryByRole("switch")).toBeNull();
  });
});
