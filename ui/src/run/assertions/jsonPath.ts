// The JSON path language of assertions, AI checks, captures and the flow tools: "$", ".name",
// "[n]" and "['key']" / ["key"] segments, with "a.b" read as "$.a.b".
import { hasOwn, isPlainObject } from "./values";

export type JsonPathRead =
  | { kind: "found"; value: unknown }
  /** The path is readable but leads nowhere in this value. */
  | { kind: "missing" }
  /** The path is not in the language. */
  | { kind: "invalid" };

type Segment = { key: string } | { index: number };

const nameSegment = /^\.([A-Za-z_$][A-Za-z0-9_$-]*)/;
const indexSegment = /^\[(\d+)\]/;
const quotedSegment = /^\[(?:'([^']*)'|"([^"]*)")\]/;

/** The segments of `path`, or undefined when it is not in the language. */
export function parseJsonPath(path: string): Segment[] | undefined {
  let rest = path;
  // "$" is the root only before ".", "[" or the end; "$abc" is a key like "abc".
  if (rest.startsWith("$") && (rest.length === 1 || rest[1] === "." || rest[1] === "[")) rest = rest.slice(1);
  if (rest !== "" && !rest.startsWith(".") && !rest.startsWith("[")) rest = `.${rest}`;
  const segments: Segment[] = [];
  while (rest !== "") {
    let match = nameSegment.exec(rest);
    if (match) {
      segments.push({ key: match[1] });
    } else if ((match = indexSegment.exec(rest))) {
      segments.push({ index: Number(match[1]) });
    } else if ((match = quotedSegment.exec(rest))) {
      segments.push({ key: match[1] ?? match[2] });
    } else {
      return undefined;
    }
    rest = rest.slice(match[0].length);
  }
  return segments;
}

function step(value: unknown, segment: Segment): JsonPathRead {
  if (Array.isArray(value)) {
    if ("index" in segment) return segment.index < value.length ? { kind: "found", value: value[segment.index] } : { kind: "missing" };
    return segment.key === "length" ? { kind: "found", value: value.length } : { kind: "missing" };
  }
  if (typeof value === "string") {
    return "key" in segment && segment.key === "length" ? { kind: "found", value: value.length } : { kind: "missing" };
  }
  if (isPlainObject(value) && "key" in segment && hasOwn(value, segment.key)) return { kind: "found", value: value[segment.key] };
  return { kind: "missing" };
}

/** The value at `path`; "" and "$" mean the whole value. */
export function readJsonPath(value: unknown, path: string): JsonPathRead {
  const segments = parseJsonPath(path.trim());
  if (segments === undefined) return { kind: "invalid" };
  let read: JsonPathRead = { kind: "found", value };
  for (const segment of segments) {
    if (read.kind !== "found") break;
    read = step(read.value, segment);
  }
  return read;
}
