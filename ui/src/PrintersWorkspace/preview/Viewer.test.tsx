// The viewer's server flow in jsdom over a router transport: the active file's preview asked for
// by its relative name, indexing once per printer and file whatever came of it, re-indexing, the
// cache of three, and the local file checks.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { Code, ConnectError, createRouterTransport } from "@connectrpc/connect";
import { create } from "@bufbuild/protobuf";
import { QueryClientProvider } from "@tanstack/react-query";
import { GcodePreviewSchema, PrinterRuntimeSnapshotSchema, PrinterSchema, PrintersService, type Printer } from "../../gen/movrane/printers/v1/printers_pb.js";
import { createQueryClient } from "../../server";
import { setSession, signOut } from "../../server/auth/store";
import { setClientTransport } from "../../server/clients";
import { sessionRecord } from "../../test/session";
import { usePrinterMessage } from "../messages";
import PrintersWorkspace from "../PrintersWorkspace";
import { reloadPrinterSettings } from "../settings";
import { openLocalFile } from "./flow";
import { resetPreviews } from "./store";

const workspaceId = "0b9c3a52-6f1d-4c37-9d0e-2f6a8b1c4d5e";
// The whole workspace renders here (three.js among it): room for a machine busy with other suites.
vi.setConfig({ testTimeout: 30_000 });

function printer(id: string, filePath: string): Printer {
  return create(PrinterSchema, { id, name: `Printer ${id}`, runtime: create(PrinterRuntimeSnapshotSchema, { printState: "printing", filePath }) });
}

const preview = (fileName: string, layerCount: number) =>
  create(GcodePreviewSchema, { id: `srv:${fileName}`, fileName, layerCount, layers: Array.from({ length: layerCount }, (_, i) => ({ index: i + 1, zMm: 0.2 * (i + 1) })) });

let calls: { method: string; request: Record<string, unknown> }[];
let printers: Printer[];
let served: (fileName: string) => ReturnType<typeof preview> | null;
let indexing: () => void;

class SilentSocket {
  onopen = null;
  onmessage = null;
  onclose = null;
  close() {}
}

beforeEach(() => {
  localStorage.clear();
  vi.stubGlobal("WebSocket", SilentSocket);
  reloadPrinterSettings();
  resetPreviews();
  usePrinterMessage.getState().clear();
  setSession(sessionRecord());
  calls = [];
  printers = [];
  served = () => null;
  indexing = () => {};
  setClientTransport(
    createRouterTransport(({ service }) => {
      service(PrintersService, {
        listPrinters: () => ({ printers }),
        listPrinterPresets: () => ({ presets: [] }),
        refreshPrinterSnapshot: (req) => ({ printer: printers.find((p) => p.id === req.printerId) }),
        getGcodePreview: (req) => {
          calls.push({ method: "GetGcodePreview", request: { ...req } });
          const found = served(req.fileName);
          if (!found) throw new ConnectError("No preview.", Code.NotFound);
          return { preview: found };
        },
        indexGcodePreview: (req) => {
          calls.push({ method: "IndexGcodePreview", request: { ...req } });
          indexing();
          return { preview: preview(req.fileName, 2) };
        },
      });
    }),
  );
});
afterEach(() => {
  cleanup();
  signOut();
  setClientTransport(undefined);
  vi.unstubAllGlobals();
});

function open() {
  render(
    <QueryClientProvider client={createQueryClient()}>
      <PrintersWorkspace workspaceId={workspaceId} />
    </QueryClientProvider>,
  );
}

const message = () => document.querySelector(".printers-message")!.textContent;
const count = (method: string) => calls.filter((c) => c.method === method).length;
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 30)));

async function view(id: string) {
  fireEvent.click(document.querySelector('[data-section="printers"]')!);
  fireEvent.click(await screen.findByText(`Printer ${id}`));
  fireEvent.click(document.querySelector('[data-section="viewer"]')!);
  await screen.findByRole("region", { name: "G-code Viewer" });
}

describe("the server preview", () => {
  it("asks for the active file by its relative name, indexes once, and not again after a failure", async () => {
    printers = [printer("p1", "/home/pi/printer_data/gcodes/Parts/Cube.gcode"), printer("p2", "")];
    indexing = () => {
      throw new ConnectError("Indexing failed.", Code.Unavailable);
    };
    open();
    await view("p1");
    await waitFor(() => expect(message()).toBe("Indexing failed."), { timeout: 10_000 });
    expect(calls.map((c) => c.method)).toEqual(["GetGcodePreview", "IndexGcodePreview"]);
    expect(calls[0].request).toMatchObject({ printerId: "p1", fileName: "Parts/Cube.gcode", layerStart: 0, layerEnd: 0, maxSegmentsPerLayer: 0 });
    expect(calls[1].request).toMatchObject({ fileName: "Parts/Cube.gcode", maxBytes: 536_870_912n, maxSegments: 15_000_000n });
    await view("p2");
    await view("p1");
    await settle();
    expect(count("IndexGcodePreview")).toBe(1);
    expect(count("GetGcodePreview")).toBe(2);
  });

  it("shows what indexing found, and the re-index action drops the entry and indexes again", async () => {
    printers = [printer("p1", "/home/pi/printer_data/gcodes/Parts/Cube.gcode")];
    open();
    await view("p1");
    await waitFor(() => expect(message()).toBe("Indexed 2 layers for Parts/Cube.gcode."));
    // Without a current layer from the printer the slider stands at the last one.
    expect(screen.getByText("Layer 2 / 2")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Index again" }));
    await waitFor(() => expect(count("IndexGcodePreview")).toBe(2));
  });

  it("says there is nothing to index without an active file", async () => {
    printers = [printer("p1", "")];
    open();
    await view("p1");
    fireEvent.click(screen.getByRole("button", { name: "Index again" }));
    expect(message()).toBe("Printer has no active G-code file to index.");
    await settle();
    expect(calls).toEqual([]);
  });

  it("keeps three printers' previews: the least recent is asked for again, the others are served", async () => {
    printers = ["p1", "p2", "p3", "p4"].map((id) => printer(id, `/x/gcodes/${id}.gcode`));
    served = (fileName) => preview(fileName, 3);
    open();
    for (const id of ["p1", "p2", "p3", "p4"]) {
      await view(id);
      await waitFor(() => expect(screen.getByText("Layer 3 / 3")).toBeTruthy());
    }
    expect(count("GetGcodePreview")).toBe(4);
    await view("p4");
    await view("p2");
    await settle();
    expect(count("GetGcodePreview")).toBe(4);
    await view("p1");
    await waitFor(() => expect(count("GetGcodePreview")).toBe(5));
    expect(calls[4].request.printerId).toBe("p1");
  });
});

describe("local files", () => {
  async function choose(name: string) {
    const input = document.querySelector<HTMLInputElement>('.printers-viewer input[type="file"]')!;
    fireEvent.change(input, { target: { files: [new File(["G1 X1"], name)] } });
    await settle();
  }

  it("refuses a file that is neither G-code nor a model", async () => {
    printers = [printer("p1", "")];
    open();
    await view("p1");
    await choose("part.obj");
    expect(message()).toBe("Open a G-code, 3MF, or STL file.");
  });

  it("says the browser has no workers where there are none", async () => {
    vi.stubGlobal("Worker", undefined);
    printers = [printer("p1", "")];
    open();
    await view("p1");
    await choose("cube.GCODE");
    expect(message()).toBe("G-code preview requires Web Worker support.");
  });
});

describe("openLocalFile", () => {
  it.each([
    ["x.obj", "Open a G-code, 3MF, or STL file."],
    ["Cube.gcode", "Select a printer before opening a local G-code file."],
    ["notes.TXT", "Select a printer before opening a local G-code file."],
    ["part.3mf", "Select a printer before opening a model file."],
    ["part.STL", "Select a printer before opening a model file."],
  ])("%s without a printer: %s", async (name, text) => {
    await openLocalFile(new File(["x"], name), null, null);
    expect(usePrinterMessage.getState().message?.text).toBe(text);
  });
});
