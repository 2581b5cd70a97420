// The Timeline's timings view: the phase bar and diagnosis of a result, and a comparison run
// from its button with the runs chosen, a confirmation for a POST, the table and the verdict.
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { SendInput, SendResult, Senders } from "../roads/types";
import { TimingsView } from "./TimingsView";

afterEach(cleanup);

const result: SendResult = {
  body: new Uint8Array(),
  durationMs: 125,
  headers: [],
  status: "200 OK",
  statusCode: 200,
  truncated: false,
  sentVia: "local",
  timings: { blockedMs: 0, dnsMs: 0, connectMs: 0, tlsMs: 0, sendMs: 0, waitMs: 120, downloadMs: 5, totalMs: 125, connectionReused: false, protocol: "HTTP/1.1", redirects: 0, coarse: true },
};
const input: SendInput = { method: "POST", url: "http://127.0.0.1:1/", headers: [], body: new Uint8Array(), timeoutMs: 0, disableRedirects: false, skipTlsVerification: false };

function senders(localMs: number, serverMs: number) {
  const sent: string[] = [];
  const road = (via: SendResult["sentVia"], ms: number) => async () => (sent.push(via), { ...result, sentVia: via, timings: undefined, durationMs: ms });
  const table: Senders = { local: road("local", localMs), desktop: road("desktop", localMs), extension: road("extension", localMs), server: road("server", serverMs) };
  return { sent, table };
}

describe("TimingsView", () => {
  it("shows the phases with their hints and the diagnosis", () => {
    render(<TimingsView result={result} input={input} senders={senders(1, 1).table} confirm={async () => true} />);
    const items = screen.getAllByRole("listitem");
    expect(items.map((i) => [i.textContent, i.getAttribute("title")])).toEqual([
      ["Waiting (TTFB)120 ms", "Up to the response headers, connection setup included."],
      ["Download5.0 ms", "Reading the response body."],
    ]);
    expect(screen.getByText("96% of the time is connecting and the API answering (TTFB).")).toBeTruthy();
  });

  it("compares with the chosen runs after the confirmation and shows median and p95 per side", async () => {
    const { sent, table } = senders(50, 300);
    const asked: string[] = [];
    render(<TimingsView result={result} input={input} senders={table} confirm={async (m) => (asked.push(m), true)} />);
    expect((screen.getByRole("combobox") as HTMLSelectElement).value).toBe("5");
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["3 runs", "5 runs", "10 runs"]);
    fireEvent.change(screen.getByRole("combobox"), { target: { value: "3" } });
    fireEvent.click(screen.getByRole("button", { name: "Compare with the Quelvar server" }));
    await screen.findByText("This computer is 250 ms faster than the Quelvar server (median): the difference is the network path, not the API.");
    expect(asked).toEqual(["Send this POST 6 times (it may change data)"]);
    expect(sent).toEqual(["local", "local", "local", "server", "server", "server"]);
    const rows = screen.getAllByRole("row").map((r) => [...r.querySelectorAll("th, td")].map((c) => c.textContent));
    expect(rows).toEqual([
      ["Phase", "This computer", "Quelvar server"],
      ["Median", "p95", "Median", "p95"],
      ["Total", "50 ms", "50 ms", "300 ms", "300 ms"],
    ]);
  });

  it("a No leaves the view as it was", async () => {
    const { sent, table } = senders(1, 1);
    render(<TimingsView result={result} input={input} senders={table} confirm={async () => false} />);
    fireEvent.click(screen.getByRole("button", { name: "Compare with the Quelvar server" }));
    await waitFor(() => expect((screen.getByRole("button") as HTMLButtonElement).disabled).toBe(false));
    expect(sent).toEqual([]);
    expect(screen.queryByRole("table")).toBeNull();
  });
});
