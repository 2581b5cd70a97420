// Refresh runs under fake timers: the timer's runs every interval only while auto refresh is on
// and the stream is closed, one run at a time across the button and the timer; messages last 10 s.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, renderHook } from "@testing-library/react";
import { createElement, type ReactNode } from "react";
import { createRouterTransport } from "@connectrpc/connect";
import { create } from "@bufbuild/protobuf";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { PrinterSchema, PrintersService, type Printer } from "../gen/movrane/printers/v1/printers_pb.js";
import { setClientTransport } from "../server/clients";
import { messageLifetimeMs, showMessage, usePrinterMessage } from "./messages";
import { useRefresh } from "./refresh";
import { reloadPrinterSettings, usePrinterSettings } from "./settings";

const scope = { organizationId: "org", workspaceId: "0b9c3a52-6f1d-4c37-9d0e-2f6a8b1c4d5e" };
const vor: Printer = create(PrinterSchema, { id: "p-vor", name: "Vor" });
let calls: string[];
let hold: Promise<void> | null;

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  reloadPrinterSettings();
  usePrinterSettings.getState().setRefreshInterval(1_000);
  usePrinterMessage.getState().clear();
  calls = [];
  hold = null;
  setClientTransport(
    createRouterTransport(({ service }) => {
      service(PrintersService, {
        listPrinters: () => {
          calls.push("ListPrinters");
          return { printers: [vor] };
        },
        refreshPrinterSnapshot: async () => {
          calls.push("RefreshPrinterSnapshot");
          if (hold) await hold;
          return { printer: vor };
        },
      });
    }),
  );
});
afterEach(() => {
  cleanup();
  setClientTransport(undefined);
  vi.useRealTimers();
});

function mount(connected: boolean, printer: Printer | null = vor) {
  const client = new QueryClient();
  const wrapper = ({ children }: { children: ReactNode }) => createElement(QueryClientProvider, { client }, children);
  return renderHook(({ on }: { on: boolean }) => useRefresh(scope, printer, on), { wrapper, initialProps: { on: connected } });
}

const count = (method: string) => calls.filter((c) => c === method).length;

describe("automatic refresh", () => {
  it("runs every interval while the stream is closed, and stops while it is open", async () => {
    const hook = mount(false);
    await act(() => vi.advanceTimersByTimeAsync(999));
    expect(calls).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(calls).toEqual(["RefreshPrinterSnapshot", "ListPrinters"]);
    await act(() => vi.advanceTimersByTimeAsync(2_000));
    expect(count("RefreshPrinterSnapshot")).toBe(3);
    hook.rerender({ on: true });
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(count("RefreshPrinterSnapshot")).toBe(3);
    hook.rerender({ on: false });
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(count("RefreshPrinterSnapshot")).toBe(4);
    expect(usePrinterMessage.getState().message).toBeNull();
  });

  it("does not run with auto refresh off, and starts when it is turned on", async () => {
    usePrinterSettings.getState().setAutoRefresh(false);
    mount(false);
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(calls).toEqual([]);
    act(() => usePrinterSettings.getState().setAutoRefresh(true));
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(calls).toEqual(["RefreshPrinterSnapshot", "ListPrinters"]);
  });

  it("refreshes the list alone without a selected printer", async () => {
    const hook = mount(false, null);
    await act(() => hook.result.current());
    expect(calls).toEqual(["ListPrinters"]);
    expect(usePrinterMessage.getState().message?.text).toBe("Printer list refreshed.");
  });

  it("skips its runs while a manual one is going, so the printer is asked once", async () => {
    let release!: () => void;
    hold = new Promise((resolve) => (release = resolve));
    const hook = mount(false);
    let manual!: Promise<void>;
    act(() => {
      manual = hook.result.current();
    });
    await act(() => vi.advanceTimersByTimeAsync(3_000));
    expect(count("RefreshPrinterSnapshot")).toBe(1);
    expect(usePrinterMessage.getState().message?.text).toBe("Refreshing printer data...");
    release();
    hold = null;
    await act(() => manual);
    expect(usePrinterMessage.getState().message?.text).toBe("Vor refreshed.");
  });
});

describe("messages", () => {
  it("vanish after 10 seconds, each new one starting its own 10 seconds", () => {
    showMessage("First");
    vi.advanceTimersByTime(5_000);
    showMessage("Second");
    vi.advanceTimersByTime(messageLifetimeMs - 1);
    expect(usePrinterMessage.getState().message?.text).toBe("Second");
    vi.advanceTimersByTime(1);
    expect(usePrinterMessage.getState().message).toBeNull();
  });
});
