// The step's connection picker against the real stand-in: the family's connections only, the
// entry for entering it in the step, a deleted choice kept as missing, the notes, what it tells
// its step, a step no kind serves, outside a server workspace, and a new connection picked.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { createServerTransport } from "../../server/transport";
import { quelvarClient, setClientTransport } from "../../server/clients";
import { seededWorkspaceId, startStandinChild, type StandinChild } from "../../test/standin";
import { ConnectionPicker, type PickerProps } from "./ConnectionPicker";

let standin: StandinChild;
const place = { organizationId: "org-demo", workspaceId: seededWorkspaceId };

beforeAll(async () => {
  standin = await startStandinChild();
});
afterAll(() => standin.stop());
beforeEach(async () => {
  await standin.reset();
  await standin.addToken("tok");
  setClientTransport(createServerTransport({ baseUrl: standin.apiUrl, clientKind: "web", clientVersion: "", token: () => "tok", sessionRules: false }));
});
afterEach(() => {
  cleanup();
  setClientTransport(undefined);
});

async function saved(name: string, kind: string, settings: Record<string, string>): Promise<string> {
  const { connection } = await quelvarClient().saveFlowConnection({ ...place, name, kind, settings });
  return connection!.id;
}

function Picker(props: Partial<PickerProps>) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const all: PickerProps = { place, family: "sql", value: "", onChange: () => {}, ...props };
  return (
    <QueryClientProvider client={client}>
      <ConnectionPicker {...all} />
    </QueryClientProvider>
  );
}

const options = () => [...(screen.getByLabelText("Saved connection") as HTMLSelectElement).options].map((o) => o.textContent);

describe("ConnectionPicker", () => {
  it("offers the family's connections after Enter it in this step, and says how the step uses them", async () => {
    const db = await saved("db", "postgres", { connection: "postgres://h/app" });
    await saved("analytics", "clickhouse", { connection: "clickhouse://h" });
    await saved("cache", "redis", { connection: "redis://h" });
    const hide = vi.fn();
    const { rerender } = render(<Picker onHideFields={hide} />);
    await waitFor(() => expect(options()).toEqual(["Enter it in this step", "analytics (ClickHouse)", "db (PostgreSQL)"]));
    expect(screen.getByText("Save a database, broker or account once and pick it in every flow of this workspace.")).toBeTruthy();
    expect(hide).toHaveBeenLastCalledWith(false);
    rerender(<Picker value={db} onHideFields={hide} />);
    await waitFor(() => expect((screen.getByLabelText("Saved connection") as HTMLSelectElement).value).toBe(db));
    expect(screen.getByText("Saved encrypted in the workspace. The step uses its URL and credentials, so those fields are hidden.")).toBeTruthy();
    expect(hide).toHaveBeenLastCalledWith(true);
  });

  it("keeps a deleted choice as a missing entry until another one is picked", async () => {
    const gone = await saved("old", "postgres", { connection: "postgres://h/old" });
    const db = await saved("db", "postgres", { connection: "postgres://h/app" });
    await quelvarClient().deleteFlowConnection({ ...place, id: gone });
    const onChange = vi.fn();
    render(<Picker value={gone} onChange={onChange} />);
    await waitFor(() => expect(options()).toEqual(["Enter it in this step", "db (PostgreSQL)", "Missing connection: pick another one"]));
    expect((screen.getByLabelText("Saved connection") as HTMLSelectElement).value).toBe(gone);
    fireEvent.change(screen.getByLabelText("Saved connection"), { target: { value: db } });
    expect(onChange).toHaveBeenCalledWith(db);
  });

  it("narrows the family to the kinds given", async () => {
    await saved("mail", "smtp", { host: "smtp.example" });
    await saved("alerts", "slack", { webhookUrl: "https://hooks.example/1" });
    render(<Picker family="notification" kinds={["slack"]} />);
    await waitFor(() => expect(options()).toEqual(["Enter it in this step", "alerts (Slack)"]));
  });

  it("offers only Enter it in this step to a step no kind serves", async () => {
    await saved("db", "postgres", { connection: "postgres://h/app" });
    render(<Picker family={null} />);
    await waitFor(async () => expect((await standin.calls()).some((call) => call.path.endsWith("/ListFlowConnections"))).toBe(true));
    expect(options()).toEqual(["Enter it in this step"]);
    expect(screen.queryByRole("button", { name: "New connection" })).toBeNull();
  });

  it("outside a server workspace says the step uses a saved connection, and asks nothing", async () => {
    render(<Picker place={{ organizationId: "org-demo", workspaceId: "workspace:default" }} value="c-1" />);
    expect(screen.getByText("This step uses a saved connection. Sign in to the workspace to change it.")).toBeTruthy();
    expect((await standin.calls()).filter((c) => c.path.endsWith("/ListFlowConnections"))).toEqual([]);
  });

  it("picks a connection made from the step", async () => {
    const onChange = vi.fn();
    render(<Picker family="redis" onChange={onChange} />);
    fireEvent.click(await screen.findByRole("button", { name: "New connection" }));
    const dialog = screen.getByRole("dialog", { name: "Saved connections" });
    expect((within(dialog).getByLabelText("Kind") as HTMLSelectElement).value).toBe("redis");
    expect([...(within(dialog).getByLabelText("Kind") as HTMLSelectElement).options].map((o) => o.value)).toEqual(["redis"]);
    fireEvent.change(within(dialog).getByLabelText("Name *"), { target: { value: "  cache  " } });
    fireEvent.change(within(dialog).getByLabelText("Connection URL *"), { target: { value: "redis://cache:6379" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Add connection" }));
    await waitFor(() => expect(onChange).toHaveBeenCalledTimes(1));
    const { connections } = await quelvarClient().listFlowConnections(place);
    expect(connections.map((c) => [c.name, c.kind])).toEqual([["cache", "redis"]]);
    expect(onChange).toHaveBeenCalledWith(connections[0].id);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });
});
