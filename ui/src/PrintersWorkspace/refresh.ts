// Refreshing printer data, one run at a time whether the user or the timer started it: the
// selected printer's snapshot, then the list. The timer runs only while the live stream is not open.
import { useCallback, useEffect, useRef } from "react";
import { useQueryClient } from "@tanstack/react-query";
import type { Printer } from "../gen/movrane/printers/v1/printers_pb.js";
import { userTextOf } from "../server";
import { showMessage } from "./messages";
import { listPrinters, printersClient, printersKey, putPrinter } from "./queries";
import type { PrinterScope } from "./scope";
import { usePrinterSettings } from "./settings";
import { texts } from "./strings";

/** Returns the manual refresh; the automatic one runs by itself every interval. */
export function useRefresh(scope: PrinterScope | null, selected: Printer | null, streamConnected: boolean): () => Promise<void> {
  const queryClient = useQueryClient();
  const autoRefresh = usePrinterSettings((s) => s.autoRefreshEnabled);
  const intervalMs = usePrinterSettings((s) => s.refreshIntervalMs);
  const running = useRef(false);
  const latest = useRef({ scope, selected });
  useEffect(() => {
    latest.current = { scope, selected };
  });

  const run = useCallback(
    async (manual: boolean) => {
      if (running.current) {
        if (manual) showMessage(texts.refreshBusy);
        return;
      }
      const { scope: target, selected: printer } = latest.current;
      if (target === null) {
        if (manual) showMessage(texts.actionNeedsWorkspace, "error");
        return;
      }
      running.current = true;
      if (manual) showMessage(texts.refreshing);
      let failure: unknown = null;
      try {
        if (printer) {
          try {
            const reply = await printersClient().refreshPrinterSnapshot({ ...target, printerId: printer.id });
            if (reply.printer) putPrinter(queryClient, target, reply.printer);
          } catch (error) {
            failure = error;
          }
        }
        try {
          await queryClient.fetchQuery({ queryKey: printersKey(target), queryFn: () => listPrinters(target), staleTime: 0 });
        } catch (error) {
          failure ??= error;
        }
      } finally {
        running.current = false;
      }
      if (!manual) return;
      if (failure !== null) showMessage(userTextOf(failure, texts.serverFallback), "error");
      else showMessage(printer ? texts.refreshed(printer.name) : texts.listRefreshed, "success");
    },
    [queryClient],
  );

  const hasScope = scope !== null;
  useEffect(() => {
    if (!autoRefresh || streamConnected || !hasScope) return;
    const timer = setInterval(() => void run(false), intervalMs);
    return () => clearInterval(timer);
  }, [autoRefresh, streamConnected, hasScope, intervalMs, run]);

  return useCallback(() => run(true), [run]);
}
