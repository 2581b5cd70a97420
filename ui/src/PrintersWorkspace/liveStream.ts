// The live printer stream: its address (the server's own, never the page's origin), the socket
// with its reconnect backoff, and the hook that feeds the cached list while a printer is selected.
import { useEffect, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { accessToken, serverBaseUrl } from "../server";
import type { PrinterRuntimeSnapshot } from "../gen/movrane/printers/v1/printers_pb.js";
import { showMessage } from "./messages";
import { mergeRuntime } from "./queries";
import { runtimeFromLive } from "./runtime";
import type { PrinterScope } from "./scope";
import { clampInterval, usePrinterSettings } from "./settings";
import { texts } from "./strings";

export const livePath = "/printers/v1/live";
export const maxBackoffMs = 10_000;

export interface LiveQuery extends PrinterScope {
  printerId: string;
  intervalMs: number;
  /** Sent as "access_token" when not empty: a browser's WebSocket cannot carry headers. */
  accessToken: string;
}

/**
 * The stream's address on the server's base address ("https:" becomes "wss:", "http:" "ws:"),
 * with the query. It carries the session's token, so it is never shown, logged or stored.
 */
export function liveStreamUrl(baseUrl: string, query: LiveQuery): string {
  const url = new URL(baseUrl);
  url.protocol = url.protocol === "https:" ? "wss:" : "ws:";
  url.pathname = `${url.pathname.replace(/\/+$/, "")}${livePath}`;
  const params = new URLSearchParams({
    organizationId: query.organizationId,
    workspaceId: query.workspaceId,
    printerId: query.printerId,
    intervalMs: String(clampInterval(query.intervalMs)),
  });
  if (query.accessToken !== "") params.set("access_token", query.accessToken);
  url.search = params.toString();
  url.hash = "";
  return url.toString();
}

/** The wait before the next attempt, with `failures` failed attempts since the last open. */
export function backoffMs(failures: number): number {
  return Math.min(maxBackoffMs, 1_000 * 2 ** failures);
}

export interface LiveStreamHandlers {
  /** The address of the next attempt (read then, so a renewed token is used). */
  url(): string;
  onRuntime(printerId: string, runtime: PrinterRuntimeSnapshot): void;
  /** The server's error text, once until it changes. */
  onError(text: string): void;
  onConnected(connected: boolean): void;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Opens the socket and keeps it open until `close()`; one socket at a time. */
export function openLiveStream(handlers: LiveStreamHandlers): { close(): void } {
  let socket: WebSocket | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let failures = 0;
  let closed = false;
  let lastError: string | null = null;

  const retry = () => {
    const wait = backoffMs(failures);
    failures += 1;
    timer = setTimeout(connect, wait);
  };

  const onMessage = (event: MessageEvent) => {
    let data: unknown;
    try {
      data = JSON.parse(String(event.data));
    } catch {
      return;
    }
    if (!isRecord(data)) return;
    if (data.type === "error") {
      const text = typeof data.error === "string" && data.error !== "" ? data.error : texts.serverFallback;
      if (text !== lastError) {
        lastError = text;
        handlers.onError(text);
      }
      return;
    }
    if (typeof data.printerId !== "string" || data.printerId === "") return;
    handlers.onRuntime(data.printerId, runtimeFromLive(data.runtime));
  };

  function connect() {
    timer = undefined;
    if (closed) return;
    let next: WebSocket;
    try {
      next = new WebSocket(handlers.url());
    } catch {
      // The error's text would hold the address and its token: only the retry is kept.
      retry();
      return;
    }
    socket = next;
    next.onopen = () => {
      failures = 0;
      handlers.onConnected(true);
    };
    next.onmessage = onMessage;
    next.onclose = () => {
      if (socket !== next) return;
      socket = null;
      handlers.onConnected(false);
      if (!closed) retry();
    };
  }

  connect();
  return {
    close() {
      closed = true;
      clearTimeout(timer);
      const last = socket;
      socket = null;
      if (last) {
        last.onopen = null;
        last.onmessage = null;
        last.onclose = null;
        last.close();
      }
    },
  };
}

/** Whether the stream of the selected printer is open; it runs while the setting is on. */
export function useLiveStream(scope: PrinterScope | null, printerId: string | null): boolean {
  const enabled = usePrinterSettings((s) => s.liveStreamEnabled);
  const intervalMs = usePrinterSettings((s) => s.refreshIntervalMs);
  const queryClient = useQueryClient();
  const [connected, setConnected] = useState(false);
  const organizationId = scope?.organizationId ?? "";
  const workspaceId = scope?.workspaceId ?? "";

  useEffect(() => {
    if (!enabled || printerId === null || organizationId === "" || workspaceId === "") return;
    const streamScope = { organizationId, workspaceId };
    const stream = openLiveStream({
      url: () => liveStreamUrl(serverBaseUrl(), { ...streamScope, printerId, intervalMs, accessToken: accessToken() }),
      onRuntime: (id, runtime) => mergeRuntime(queryClient, streamScope, id, runtime),
      onError: (text) => showMessage(`${texts.stream.prefix}${text}`, "error"),
      onConnected: setConnected,
    });
    return () => {
      stream.close();
      setConnected(false);
    };
  }, [enabled, printerId, organizationId, workspaceId, intervalMs, queryClient]);

  return connected;
}
