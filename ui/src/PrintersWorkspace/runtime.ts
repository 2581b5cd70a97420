// A printer's runtime snapshot: the defaults before any snapshot, and the reading of a live
// message's runtime (protobuf JSON, read field by field so a bad field cannot spoil the rest).
import { create, ScalarType } from "@bufbuild/protobuf";
import { PrinterRuntimeSnapshotSchema, type Printer, type PrinterRuntimeSnapshot } from "../gen/movrane/printers/v1/printers_pb.js";

export function runtimeDefaults(): PrinterRuntimeSnapshot {
  return create(PrinterRuntimeSnapshotSchema, { connectionState: "unknown", klipperState: "unknown", printState: "standby" });
}

/** The server's runtime as it is, or the defaults for a printer without one. */
export function runtimeOf(printer: Pick<Printer, "runtime">): PrinterRuntimeSnapshot {
  return printer.runtime ?? runtimeDefaults();
}

type Kind = "string" | "double" | "int32" | "int64";

function kindOf(scalar: ScalarType): Kind {
  if (scalar === ScalarType.DOUBLE) return "double";
  if (scalar === ScalarType.INT32) return "int32";
  if (scalar === ScalarType.INT64) return "int64";
  return "string";
}

/** JSON name -> kind, for every field of the snapshot (all of them scalars). */
const fieldKinds = new Map<string, Kind>(
  PrinterRuntimeSnapshotSchema.fields.flatMap((field) => (field.fieldKind === "scalar" ? [[field.jsonName, kindOf(field.scalar)] as const] : [])),
);

/** A 64-bit count from a decimal text or a number; negative or unreadable gives 0. */
function readCount(value: unknown): bigint {
  if (typeof value === "number") return Number.isFinite(value) && value > 0 ? BigInt(Math.trunc(value)) : 0n;
  if (typeof value === "string" && /^\d+$/.test(value.trim())) return BigInt(value.trim());
  return 0n;
}

/** The runtime defaults, then each known field of the message's runtime that has the right type. */
export function runtimeFromLive(json: unknown): PrinterRuntimeSnapshot {
  const runtime = runtimeDefaults();
  if (typeof json !== "object" || json === null || Array.isArray(json)) return runtime;
  // JSON names and local names agree for this message (plain lower camel case).
  const target = runtime as unknown as Record<string, unknown>;
  for (const [key, value] of Object.entries(json as Record<string, unknown>)) {
    const kind = fieldKinds.get(key);
    if (kind === "string" && typeof value === "string") target[key] = value;
    else if (kind === "double" && typeof value === "number" && Number.isFinite(value)) target[key] = value;
    else if (kind === "int32" && typeof value === "number" && Number.isFinite(value)) target[key] = Math.trunc(value);
    else if (kind === "int64") target[key] = readCount(value);
  }
  return runtime;
}
