// The judge of AI checks backed by the user's local model; the one part of the assertions that
// reaches the host, kept apart so the rest stays pure.
import { runModel, type ModelChoice } from "../../requests/localModel";
import type { Judge } from "./aiCheck";

/** A judge when a base address and a model are set, else null (the check then says how to set one up). */
export function localModelJudge(settings: ModelChoice): Judge | null {
  if (settings.baseUrl.trim() === "" || settings.model.trim() === "") return null;
  return (ask, signal) => runModel(settings, ask, signal);
}
