// The script units of one phase, collected on the page: the collection, each folder from the top
// down, then the request's own text, each trimmed, blank ones left out.
import type { ScopedScripts } from "../../requests/model/scope";
import type { ScriptPhase, ScriptUnit } from "./sandbox/protocol";

/** The request's own script texts (its settings' HTTP and gRPC scripts). */
export interface RequestScripts {
  http: { scripts: { preRequest: string; postResponse: string } };
  grpc: { scripts: { beforeInvoke: string; onMessage: string; afterResponse: string } };
}

const notBlank = (text: string) => text.trim() !== "";
const firstOf = (preferred: string, fallback: string) => (notBlank(preferred) ? preferred : fallback);

function scopeText(scripts: ScopedScripts, phase: ScriptPhase): string {
  switch (phase) {
    case "preRequest":
      return scripts.preRequest;
    case "beforeInvoke":
      return firstOf(scripts.beforeInvoke, scripts.preRequest);
    case "postResponse":
      return scripts.postResponse;
    case "afterResponse":
      return firstOf(scripts.afterResponse, scripts.postResponse);
    case "onMessage":
      return scripts.onMessage;
  }
}

function requestText(own: RequestScripts, phase: ScriptPhase): string {
  const { http, grpc } = own;
  switch (phase) {
    case "preRequest":
      return http.scripts.preRequest;
    case "beforeInvoke":
      return firstOf(grpc.scripts.beforeInvoke, http.scripts.preRequest);
    case "postResponse":
      return http.scripts.postResponse;
    case "afterResponse":
      return firstOf(grpc.scripts.afterResponse, http.scripts.postResponse);
    case "onMessage":
      return grpc.scripts.onMessage;
  }
}

export function collectUnits(phase: ScriptPhase, scopes: readonly ScopedScripts[], own: RequestScripts | undefined, requestName: string): ScriptUnit[] {
  const units = scopes.map((scripts) => ({ code: scopeText(scripts, phase), scope: scripts.scope }));
  if (own) units.push({ code: requestText(own, phase), scope: `Request: ${requestName}` });
  return units.map((unit) => ({ ...unit, code: unit.code.trim() })).filter((unit) => unit.code !== "");
}
