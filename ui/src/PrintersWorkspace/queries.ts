// The printers and presets in the query cache: their keys, the two queries, and the changes that
// actions and the live stream make to the cached list.
import { useEffect } from "react";
import { useQuery, type QueryClient } from "@tanstack/react-query";
import { PrintersService, type Printer, type PrinterPreset, type PrinterRuntimeSnapshot } from "../gen/movrane/printers/v1/printers_pb.js";
import { serviceClient } from "../server/clients";
import { BUILT_IN_PRESETS, sortPresets } from "./machines";
import type { PrinterScope } from "./scope";
import { usePrinterSettings } from "./settings";

export const printersClient = () => serviceClient(PrintersService);

export const presetsStaleMs = 30 * 60_000;

export function printersKey(scope: PrinterScope) {
  return ["printers", scope.organizationId, scope.workspaceId, "list"] as const;
}

export function presetsKey(scope: PrinterScope) {
  return ["printers", scope.organizationId, scope.workspaceId, "presets"] as const;
}

export async function listPrinters(scope: PrinterScope): Promise<Printer[]> {
  return (await printersClient().listPrinters(scope)).printers;
}

/**
 * The list query, polled at the refresh interval while auto refresh is on, in the background too.
 * The poll is a timer of its own rather than the query's refetchInterval: every write to the cache
 * restarts that one, so live messages as frequent as the interval would stop the list's poll.
 */
export function usePrinters(scope: PrinterScope | null) {
  const autoRefresh = usePrinterSettings((s) => s.autoRefreshEnabled);
  const intervalMs = usePrinterSettings((s) => s.refreshIntervalMs);
  const query = useQuery({
    queryKey: scope ? printersKey(scope) : ["printers", "none"],
    queryFn: () => listPrinters(scope!),
    enabled: scope !== null,
  });
  const { refetch } = query;
  const polled = scope !== null && autoRefresh;
  useEffect(() => {
    if (!polled) return;
    const timer = setInterval(() => void refetch({ cancelRefetch: false }), intervalMs);
    return () => clearInterval(timer);
  }, [polled, intervalMs, refetch]);
  return query;
}

/** The server's presets in their order, or the built-ins when it lists none or cannot be asked. */
export function usePresets(scope: PrinterScope | null): readonly PrinterPreset[] {
  const query = useQuery({
    queryKey: scope ? presetsKey(scope) : ["printers", "none", "presets"],
    queryFn: async () => sortPresets((await printersClient().listPrinterPresets(scope!)).presets),
    enabled: scope !== null,
    staleTime: presetsStaleMs,
  });
  return query.data && query.data.length > 0 ? query.data : BUILT_IN_PRESETS;
}

function updateList(queryClient: QueryClient, scope: PrinterScope, change: (list: Printer[]) => Printer[]): void {
  queryClient.setQueryData<Printer[]>(printersKey(scope), (list) => (list === undefined ? list : change(list)));
}

/** The server's newer copy of a printer in place of the cached one (added when it is new). */
export function putPrinter(queryClient: QueryClient, scope: PrinterScope, printer: Printer): void {
  const list = queryClient.getQueryData<Printer[]>(printersKey(scope));
  if (list === undefined) {
    queryClient.setQueryData<Printer[]>(printersKey(scope), [printer]);
    return;
  }
  queryClient.setQueryData<Printer[]>(
    printersKey(scope),
    list.some((p) => p.id === printer.id) ? list.map((p) => (p.id === printer.id ? printer : p)) : [...list, printer],
  );
}

export function removePrinter(queryClient: QueryClient, scope: PrinterScope, id: string): void {
  updateList(queryClient, scope, (list) => list.filter((p) => p.id !== id));
}

/** A live message's runtime into that printer of the cached list. */
export function mergeRuntime(queryClient: QueryClient, scope: PrinterScope, printerId: string, runtime: PrinterRuntimeSnapshot): void {
  updateList(queryClient, scope, (list) =>
    list.some((p) => p.id === printerId) ? list.map((p) => (p.id === printerId ? { ...p, runtime } : p)) : list,
  );
}
