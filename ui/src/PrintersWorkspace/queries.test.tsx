// The list's poll under fake timers: every interval while auto refresh is on, and still while live
// messages write to the cached list more often than that; the presets' fallback to the built-ins.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, renderHook } from "@testing-library/react";
import { createElement, type ReactNode } from "react";
import { Code, ConnectError, createRouterTransport } from "@connectrpc/connect";
import { create } from "@bufbuild/protobuf";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { PrinterPresetSchema, PrinterSchema, PrintersService, type PrinterPreset } from "../gen/movrane/printers/v1/printers_pb.js";
import { setClientTransport } from "../server/clients";
import { BUILT_IN_PRESETS } from "./machines";
import { mergeRuntime, usePresets, usePrinters } from "./queries";
import { runtimeFromLive } from "./runtime";
import { reloadPrinterSettings, usePrinterSettings } from "./settings";

const scope = { organizationId: "org", workspaceId: "0b9c3a52-6f1d-4c37-9d0e-2f6a8b1c4d5e" };
let lists = 0;
let presets: () => PrinterPreset[];
let client: QueryClient;

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  reloadPrinterSettings();
  usePrinterSettings.getState().setRefreshInterval(1_000);
  lists = 0;
  presets = () => [];
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  setClientTransport(
    createRouterTransport(({ service }) => {
      service(PrintersService, {
        listPrinters: () => {
          lists += 1;
          return { printers: [create(PrinterSchema, { id: "p1", name: "Vor" })] };
        },
        listPrinterPresets: () => ({ presets: presets() }),
      });
    }),
  );
});
afterEach(() => {
  cleanup();
  setClientTransport(undefined);
  vi.useRealTimers();
});

const wrapper = ({ children }: { children: ReactNode }) => createElement(QueryClientProvider, { client }, children);

describe("usePrinters", () => {
  it("polls every interval, also while live runtimes arrive twice as often", async () => {
    renderHook(() => usePrinters(scope), { wrapper });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(lists).toBe(1);
    for (let i = 0; i < 10; i += 1) {
      await act(() => vi.advanceTimersByTimeAsync(500));
      act(() => mergeRuntime(client, scope, "p1", runtimeFromLive({ hotendTempC: i })));
    }
    expect(lists).toBe(6);
  });

  it("does not poll with auto refresh off, nor without a backend workspace", async () => {
    usePrinterSettings.getState().setAutoRefresh(false);
    renderHook(() => usePrinters(scope), { wrapper });
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(lists).toBe(1);
    cleanup();
    usePrinterSettings.getState().setAutoRefresh(true);
    renderHook(() => usePrinters(null), { wrapper });
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(lists).toBe(1);
  });
});

describe("usePresets", () => {
  it.each([
    ["an empty list", () => []],
    ["a failure", () => {
      throw new ConnectError("down", Code.Unavailable);
    }],
  ])("gives the built-ins for %s", async (_name, answer) => {
    presets = answer;
    const hook = renderHook(() => usePresets(scope), { wrapper });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(hook.result.current).toBe(BUILT_IN_PRESETS);
  });

  it("gives the server's presets in their order", async () => {
    presets = () => [create(PrinterPresetSchema, { id: "b", sortOrder: 2 }), create(PrinterPresetSchema, { id: "a", sortOrder: 1 })];
    const hook = renderHook(() => usePresets(scope), { wrapper });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(hook.result.current.map((p) => p.id)).toEqual(["a", "b"]);
  });
});
