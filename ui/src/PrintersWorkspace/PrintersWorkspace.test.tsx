// The Printers view in jsdom over a router transport: the workspace gate, the add form, presets,
// single-flight refresh with its texts, errors kept until a success, archiving and SSH settings.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { Code, ConnectError, createRouterTransport } from "@connectrpc/connect";
import { create } from "@bufbuild/protobuf";
import { QueryClientProvider } from "@tanstack/react-query";
import { ErrorDetailSchema } from "../gen/movrane/errors/v1/errors_pb.js";
import {
  PrinterPresetSchema,
  PrinterRuntimeSnapshotSchema,
  PrinterSchema,
  PrintersService,
  type Printer,
  type PrinterPreset,
} from "../gen/movrane/printers/v1/printers_pb.js";
import { createQueryClient } from "../server";
import { setSession, signOut } from "../server/auth/store";
import { setClientTransport } from "../server/clients";
import { sessionRecord } from "../test/session";
import { usePrinterMessage } from "./messages";
import PrintersWorkspace from "./PrintersWorkspace";
import { reloadPrinterSettings, settingsKey } from "./settings";

const workspaceId = "0b9c3a52-6f1d-4c37-9d0e-2f6a8b1c4d5e";

interface Call {
  method: string;
  request: Record<string, unknown>;
}

/** A scripted PrintersService: a list, the calls made, and per method a hook that may hold or fail a call. */
function server() {
  const calls: Call[] = [];
  const state = {
    printers: [] as Printer[],
    presets: [] as PrinterPreset[],
    hooks: {} as Record<string, (request: Record<string, unknown>) => Promise<void> | void>,
  };
  const logged = async (method: string, request: object) => {
    calls.push({ method, request: request as Record<string, unknown> });
    await state.hooks[method]?.(request as Record<string, unknown>);
  };
  const transport = createRouterTransport(({ service }) => {
    service(PrintersService, {
      async listPrinters(req) {
        await logged("ListPrinters", req);
        return { printers: state.printers };
      },
      async listPrinterPresets(req) {
        await logged("ListPrinterPresets", req);
        return { presets: state.presets };
      },
      async probeMoonraker(req) {
        await logged("ProbeMoonraker", req);
        return { baseUrl: req.baseUrl, websocketUrl: "ws://my-voron.local:7125/websocket", runtime: { connectionState: "connected", klipperState: "ready", printState: "standby" } };
      },
      async createPrinter(req) {
        await logged("CreatePrinter", req);
        const printer = create(PrinterSchema, { ...req.printer, $typeName: undefined, id: `p${state.printers.length + 1}` });
        state.printers = [...state.printers, printer];
        return { printer };
      },
      async refreshPrinterSnapshot(req) {
        await logged("RefreshPrinterSnapshot", req);
        return { printer: state.printers.find((p) => p.id === req.printerId) };
      },
      async archivePrinter(req) {
        await logged("ArchivePrinter", req);
        state.printers = state.printers.filter((p) => p.id !== req.id);
        return {};
      },
      async savePrinterSshConnection(req) {
        await logged("SavePrinterSshConnection", req);
        return { printer: state.printers.find((p) => p.id === req.printerId), probe: { state: "ssh_ready", serverBanner: "SSH-2.0-QuelvarPeer_1.0" } };
      },
    });
  });
  const names = () => calls.map((c) => c.method);
  return { calls, state, transport, names };
}

function deferred() {
  let release!: () => void;
  const promise = new Promise<void>((resolve) => (release = resolve));
  return { promise, release };
}

class SilentSocket {
  onopen = null;
  onmessage = null;
  onclose = null;
  close() {}
}

let srv: ReturnType<typeof server>;

beforeEach(() => {
  localStorage.clear();
  // No socket reaches anything here; the stream has its own tests.
  vi.stubGlobal("WebSocket", SilentSocket);
  reloadPrinterSettings();
  usePrinterMessage.getState().clear();
  setSession(sessionRecord());
  srv = server();
  setClientTransport(srv.transport);
});
afterEach(() => {
  cleanup();
  signOut();
  setClientTransport(undefined);
  vi.unstubAllGlobals();
  document.querySelectorAll(".ask-root").forEach((node) => node.remove());
});

function open(id = workspaceId) {
  render(
    <QueryClientProvider client={createQueryClient()}>
      <PrintersWorkspace workspaceId={id} />
    </QueryClientProvider>,
  );
}

const message = () => document.querySelector(".printers-message")!.textContent;
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement | HTMLSelectElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });
const press = (name: string) => fireEvent.click(screen.getByRole("button", { name }));
const section = (id: string) => fireEvent.click(document.querySelector(`[data-section="${id}"]`)!);

function vor(change: Record<string, unknown> = {}): Printer {
  return create(PrinterSchema, {
    id: "p-vor",
    name: "Vor",
    baseUrl: "http://my-voron.local:7125",
    machineKind: "fdm_corexy",
    runtime: create(PrinterRuntimeSnapshotSchema, { printState: "printing", hotendTempC: 215.4, hotendTargetC: 215, fileName: "cube.gcode", capturedAt: "2026-01-02T10:00:00Z" }),
    ...change,
  });
}

async function selectVor() {
  srv.state.printers = [vor()];
  open();
  fireEvent.click(await screen.findByText("Vor"));
  await screen.findByRole("region", { name: "Dashboard" });
}

describe("the workspace gate", () => {
  it.each([["workspace:default"], ["0190a5b2-6f1d-7c37-9d0e-2f6a8b1c4d5e"], [""]])("%j: the view says so, actions say so, nothing is called", async (id) => {
    open(id);
    expect(screen.getByText("Backend workspace is not ready for printers.")).toBeTruthy();
    type("Moonraker URL", "http://my-voron.local:7125");
    press("Save printer");
    expect(message()).toBe("Backend workspace is not ready. Open a synced workspace and try again.");
    usePrinterMessage.getState().clear();
    press("Refresh");
    expect(message()).toBe("Backend workspace is not ready. Open a synced workspace and try again.");
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(srv.calls).toEqual([]);
  });
});

describe("adding a printer", () => {
  it("refuses a blank URL without a call", async () => {
    open();
    await waitFor(() => expect(srv.names()).toContain("ListPrinters"));
    type("Moonraker URL", "   ");
    press("Save printer");
    expect(message()).toBe("Enter a Moonraker, Mainsail, or Fluidd URL.");
    expect(srv.names()).not.toContain("ProbeMoonraker");
  });

  it("probes, saves with the probe's URLs and the host's name, reports the state and resets the form", async () => {
    const hold = deferred();
    srv.state.hooks.ProbeMoonraker = () => hold.promise;
    open();
    type("Moonraker URL", "http://my-voron.local:7125");
    press("Save printer");
    expect(message()).toBe("Connecting to Moonraker through backend...");
    hold.release();
    await waitFor(() => expect(message()).toBe("Printer saved: Idle."));
    const probe = srv.calls.find((c) => c.method === "ProbeMoonraker")!;
    const created = srv.calls.find((c) => c.method === "CreatePrinter")!;
    expect([probe.request.baseUrl, probe.request.organizationId, probe.request.workspaceId]).toEqual(["http://my-voron.local:7125", "org", workspaceId]);
    const printer = created.request.printer as Printer;
    expect([printer.name, printer.baseUrl, printer.websocketUrl, printer.runtime?.printState, printer.manufacturer, printer.buildVolumeZMm]).toEqual([
      "my voron local", "http://my-voron.local:7125", "ws://my-voron.local:7125/websocket", "standby", "Elegoo", 500,
    ]);
    expect(field("Moonraker URL").value).toBe("");
    expect(await screen.findByText("my voron local")).toBeTruthy();
  });

  it("keeps what was typed when a call fails, with the server's text or the fallback", async () => {
    open();
    srv.state.hooks.ProbeMoonraker = () => {
      throw new ConnectError("", Code.Unavailable, undefined, [{ desc: ErrorDetailSchema, value: { msg: "Printer timed out." } }]);
    };
    type("Name", "Shop");
    type("Moonraker URL", "http://my-voron.local:7125");
    press("Save printer");
    await waitFor(() => expect(message()).toBe("Printer timed out."));
    expect([field("Name").value, field("Moonraker URL").value]).toEqual(["Shop", "http://my-voron.local:7125"]);
    srv.state.hooks.ProbeMoonraker = () => undefined;
    srv.state.hooks.CreatePrinter = () => {
      throw new ConnectError("", Code.Internal);
    };
    press("Save printer");
    await waitFor(() => expect(message()).toBe("Could not connect to printer."));
    expect(field("Name").value).toBe("Shop");
  });

  it("lists the built-in presets when the server has none; a preset and a kind fill the machine", async () => {
    open();
    await waitFor(() => expect(srv.names()).toContain("ListPrinterPresets"));
    const options = () => [...(field("Printer preset") as HTMLSelectElement).options].map((o) => o.value);
    expect(options()).toEqual([
      "elegoo-neptune-3-max", "elegoo-neptune-4-max", "prusa-mk4", "creality-ender-3-s1", "voron-2-4-300", "bambu-lab-x1-carbon", "3d-labs-corexy-300", "elegoo-saturn-3", "custom-printer",
    ]);
    type("Printer preset", "voron-2-4-300");
    const shown = () => ["Printer preset", "Machine kind", "Build X (mm)", "Build Y (mm)", "Build Z (mm)", "Nozzle (mm)", "Y direction"].map((l) => field(l).value);
    expect(shown()).toEqual(["voron-2-4-300", "fdm_corexy", "300", "300", "300", "0.4", "back"]);
    expect(within(field("Machine kind")).getByRole("option", { selected: true }).textContent).toBe("FDM / CoreXY");
    type("Machine kind", "resin_msla");
    expect(shown()).toEqual(["custom-printer", "resin_msla", "218", "122", "250", "0.4", "front"]);
    expect(within(field("Y direction")).getByRole("option", { selected: true }).textContent).toBe("Y+ goes to front");
  });

  it("offers the server's presets when it has some", async () => {
    srv.state.presets = [create(PrinterPresetSchema, { id: "shop-1", manufacturer: "Shop", model: "One", machineKind: "fdm_corexy", sortOrder: 1 })];
    open();
    await waitFor(() => expect([...(field("Printer preset") as HTMLSelectElement).options].map((o) => o.value)).toEqual(["shop-1", "custom-printer"]));
  });
});

describe("refresh", () => {
  it("runs once at a time and reports the printer", async () => {
    await selectVor();
    const hold = deferred();
    srv.state.hooks.RefreshPrinterSnapshot = () => hold.promise;
    press("Refresh");
    expect(message()).toBe("Refreshing printer data...");
    press("Refresh");
    expect(message()).toBe("Refresh is already running.");
    hold.release();
    await waitFor(() => expect(message()).toBe("Vor refreshed."));
    expect(srv.names().filter((n) => n === "RefreshPrinterSnapshot")).toHaveLength(1);
    expect(srv.calls.find((c) => c.method === "RefreshPrinterSnapshot")!.request.printerId).toBe("p-vor");
  });

  it.each([
    ["the error detail", () => new ConnectError("boom", Code.Unavailable, undefined, [{ desc: ErrorDetailSchema, value: { msg: "Printer timed out." } }]), "Printer timed out."],
    ["the message", () => new ConnectError("Printer is busy.", Code.Unavailable), "Printer is busy."],
    ["the fallback", () => new ConnectError("", Code.Unavailable), "Could not connect to printer."],
  ])("shows %s of a failure", async (_name, failure, text) => {
    await selectVor();
    srv.state.hooks.RefreshPrinterSnapshot = () => {
      throw failure();
    };
    press("Refresh");
    await waitFor(() => expect(message()).toBe(text));
  });

  it("keeps the list's error until the next success", async () => {
    srv.state.hooks.ListPrinters = () => {
      throw new ConnectError("Printers are down.", Code.Unavailable);
    };
    open();
    // The cache retries once before it reports.
    expect((await screen.findByRole("alert", {}, { timeout: 5000 })).textContent).toBe("Printers are down.");
    srv.state.hooks.ListPrinters = () => {
      throw new ConnectError("Still down.", Code.Unavailable);
    };
    press("Refresh");
    await waitFor(() => expect(message()).toBe("Still down."), { timeout: 5000 });
    expect(screen.getByRole("alert").textContent).toBe("Still down.");
    srv.state.hooks.ListPrinters = () => undefined;
    srv.state.printers = [vor()];
    press("Refresh");
    await screen.findByText("Vor");
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("the dashboard", () => {
  it("shows the selected printer's snapshot and falls back to the list without one", async () => {
    await selectVor();
    const tile = (name: string) => document.querySelector(`[data-tile="${name}"]`)!.textContent;
    expect(tile("hotend")).toContain("215.4 / 215 °C");
    expect(tile("file")).toContain("cube.gcode");
    expect(tile("movement")).toContain("G1 X0.00 Y0.00 Z0.00 E0.0000");
    section("viewer");
    expect(screen.getByRole("region", { name: "G-code Viewer" }).textContent).toContain("cube.gcode");
  });

  it("shows the list in the dashboard and viewer while no printer is selected", async () => {
    srv.state.printers = [vor()];
    open();
    await screen.findByText("Vor");
    for (const id of ["dashboard", "viewer"]) {
      section(id);
      expect(screen.getByText("Select a printer to see its dashboard.")).toBeTruthy();
      expect(screen.getByRole("region", { name: "Printer fleet" })).toBeTruthy();
    }
    expect(document.querySelectorAll(".printers-entries button:disabled")).toHaveLength(7);
  });
});

describe("dropping a printer", () => {
  async function answer(confirm: boolean) {
    const dialog = await screen.findByRole("alertdialog");
    expect(dialog.textContent).toContain("Drop Vor printer account?");
    fireEvent.click(within(dialog).getByRole("button", { name: confirm ? "Drop printer" : "Cancel" }));
  }

  it("asks first; cancelled it calls nothing, confirmed it archives and says so", async () => {
    await selectVor();
    // The inspector starts narrow on a window as small as jsdom's.
    const inspector = screen.getByRole("complementary", { name: "Printer details" });
    fireEvent.click(within(inspector).getByRole("button", { name: "Wide panel" }));
    press("Drop Vor printer account");
    await answer(false);
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(srv.names()).not.toContain("ArchivePrinter");
    press("Drop Vor printer account");
    await answer(true);
    await waitFor(() => expect(message()).toBe("Vor printer account was dropped from this workspace."));
    expect(srv.calls.find((c) => c.method === "ArchivePrinter")!.request.id).toBe("p-vor");
    expect(screen.queryByText("Vor")).toBeNull();
  });
});

describe("SSH settings", () => {
  it("asks for a printer first", async () => {
    open();
    section("settings");
    press("Save SSH settings");
    expect(message()).toBe("Select a printer before saving SSH settings.");
    expect(screen.getByText("Reference only. Private key/passphrase should be stored in backend secrets, not browser localStorage.")).toBeTruthy();
  });

  it("sends the endpoint and settings, reports the probe and stores only the reference", async () => {
    await selectVor();
    section("settings");
    type("SSH host", "ssh://pi.local:2222");
    type("Secret reference", "printer-key");
    press("Save SSH settings");
    await waitFor(() => expect(message()).toBe("SSH endpoint saved: ssh_ready (SSH-2.0-QuelvarPeer_1.0)."));
    const sent = srv.calls.find((c) => c.method === "SavePrinterSshConnection")!.request;
    expect([sent.endpoint, sent.username, sent.authMode, sent.authSecretRef, sent.gcodePath, sent.klipperConfigPath, sent.printerId]).toEqual([
      "tcp://pi.local:2222", "pi", "private_key", "printer-key", "~/printer_data/gcodes", "~/printer_data/config/printer.cfg", "p-vor",
    ]);
    const stored = JSON.parse(localStorage.getItem(settingsKey)!).sshConnections["p-vor"];
    expect(stored).toMatchObject({ host: "ssh://pi.local:2222", keyReference: "printer-key" });
  });

  it("uses the Moonraker host by default and refuses a port outside 1 to 65535", async () => {
    await selectVor();
    section("settings");
    type("Port", "70000");
    press("Save SSH settings");
    expect(message()).toBe("Port must be between 1 and 65535.");
    expect(srv.names()).not.toContain("SavePrinterSshConnection");
    type("Port", "2200");
    press("Save SSH settings");
    await waitFor(() => expect(srv.names()).toContain("SavePrinterSshConnection"));
    expect(srv.calls.find((c) => c.method === "SavePrinterSshConnection")!.request.endpoint).toBe("tcp://my-voron.local:2200");
  });
});

describe("workspace settings", () => {
  it.each([
    ['{"refreshIntervalMs":50}', "500 ms"],
    ['{"refreshIntervalMs":500000}', "2 min"],
    ["{bad", "10 sec"],
  ])("stored %s shows %s with both switches on", async (stored, label) => {
    localStorage.setItem(settingsKey, stored);
    reloadPrinterSettings();
    open();
    section("settings");
    expect(within(field("Refresh interval")).getByRole("option", { selected: true }).textContent).toBe(label);
    expect([(field("Auto refresh") as HTMLInputElement).checked, (field("Live stream") as HTMLInputElement).checked]).toEqual([true, true]);
  });
});

describe("the AI Design Lab", () => {
  it("drafts in the page: the source line follows the source, snippets append, and the operation needs a source the printer has", async () => {
    await selectVor();
    section("designLab");
    const script = () => (screen.getByLabelText("Design script") as HTMLTextAreaElement).value;
    expect(script()).toBe('source("current_print")');
    type("Source", "gcode_preview");
    press("Add rib");
    expect(script()).toBe('source("gcode_preview")\nadd_rib(region="current_layer", width_mm=1.2, height_mm=4)');
    press("Generate G-code");
    expect(message()).toBe("Create an AI operation first.");
    press("Create AI operation");
    expect(message()).toBe("The chosen source is not available for this printer.");
    type("Source", "current_print");
    expect(script().split("\n")[0]).toBe('source("current_print")');
    press("Create AI operation");
    expect(message()).toBe("AI design draft is ready for backend handoff.");
    press("Generate G-code");
    expect(message()).toBe("Updated G-code export is ready for the backend slicer pipeline.");
    expect(new Set(srv.names())).toEqual(new Set(["ListPrinters", "ListPrinterPresets"]));
  });
});
