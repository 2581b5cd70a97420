// The response view's comparison: the same request sent n times from this computer's road, then
// n times from the Quelvar server, straight through the road table (no jar is read or changed),
// and what the runs say.
import { userTextOf } from "../../server";
import type { SendInput, SendResult, Senders, SentVia } from "../roads/types";
import { comparisonTable, verdict, type ComparisonRow } from "./comparison";
import { codesNoteText, confirmRunsText, noLocalRoadText, serverFailedText, type LocalName } from "./strings";

export type LocalRoad = Exclude<SentVia, "server">;

export interface CompareOptions {
  runs: number;
  senders: Senders;
  bestLocalRoad: () => Promise<LocalRoad | undefined>;
  /** Asks the user; true goes on. */
  confirm: (message: string) => Promise<boolean>;
  signal?: AbortSignal;
  onProgress?: (done: number, total: number) => void;
}

export interface Comparison {
  localRoad?: LocalRoad;
  /** The user said no; nothing was sent. */
  declined: boolean;
  local: SendResult[];
  server: SendResult[];
  table: ComparisonRow[];
  verdict: string;
  /** Why the runs stopped early ("" when they did not). */
  failure: string;
}

const localNames: Record<LocalRoad, LocalName> = { local: "this computer", desktop: "the Desktop Agent", extension: "this browser" };
const safeMethods = new Set(["GET", "HEAD", "OPTIONS"]);

export async function compareRoads(input: SendInput, shown: SendResult, options: CompareOptions): Promise<Comparison> {
  const { runs, senders, signal, onProgress } = options;
  const outcome: Comparison = { declined: false, local: [], server: [], table: [], verdict: "", failure: "" };
  const localRoad = shown.sentVia !== "server" ? shown.sentVia : await options.bestLocalRoad();
  if (localRoad === undefined) return { ...outcome, verdict: noLocalRoadText };
  outcome.localRoad = localRoad;
  const method = input.method.toUpperCase();
  if (!safeMethods.has(method) && !(await options.confirm(confirmRunsText(method, 2 * runs)))) return { ...outcome, declined: true };

  const total = 2 * runs;
  run: {
    for (let i = 0; i < runs; i += 1) {
      if (signal?.aborted) break run;
      try {
        outcome.local.push(await senders[localRoad](input));
      } catch (error) {
        outcome.failure = userTextOf(error);
        break run;
      }
      onProgress?.(outcome.local.length, total);
    }
    for (let i = 0; i < runs; i += 1) {
      if (signal?.aborted) break run;
      try {
        outcome.server.push(await senders.server(input));
      } catch (error) {
        outcome.failure = serverFailedText(userTextOf(error));
        break run;
      }
      onProgress?.(runs + outcome.server.length, total);
    }
  }
  outcome.table = comparisonTable(outcome.local, outcome.server);
  const codes = [...new Set([...outcome.local, ...outcome.server].map((r) => r.statusCode))].sort((a, b) => a - b);
  const note = codes.some((code) => code !== shown.statusCode) ? codesNoteText(codes, shown.statusCode) : "";
  outcome.verdict = (verdict(outcome.table, localNames[localRoad]) + note).trim();
  return outcome;
}
