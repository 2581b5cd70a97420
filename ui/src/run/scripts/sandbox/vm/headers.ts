// The header list scripts see over a list of {name, value} entries, changed in place. Runs inside
// the sandbox's engine.

export interface Header {
  name: string;
  value: string;
}

const same = (a: string, b: unknown) => a.trim().toLowerCase() === String(b).trim().toLowerCase();

const isText = (v: unknown) => typeof v === "string" || typeof v === "number" || typeof v === "boolean";

/** (name, value), [name, value] or {key|name, value}; undefined for anything else. */
function readHeader(args: unknown[]): Header | undefined {
  const [first, second] = args;
  if (typeof first === "string" && args.length >= 2) return isText(second) ? { name: first, value: String(second) } : undefined;
  if (Array.isArray(first)) return typeof first[0] === "string" && isText(first[1]) ? { name: first[0], value: String(first[1]) } : undefined;
  if (typeof first === "object" && first !== null) {
    const entry = first as Record<string, unknown>;
    const name = typeof entry.key === "string" ? entry.key : entry.name;
    return typeof name === "string" && isText(entry.value) ? { name, value: String(entry.value) } : undefined;
  }
  return undefined;
}

export function headerList(list: Header[]) {
  const index = (name: unknown) => list.findIndex((h) => same(h.name, name));
  const put = (args: unknown[]) => {
    const header = readHeader(args);
    if (!header) return;
    const at = index(header.name);
    if (at >= 0) list[at] = header;
    else list.push(header);
  };
  return {
    add(...args: unknown[]) {
      const header = readHeader(args);
      if (header) list.push(header);
    },
    all: () => list.map((h) => ({ key: h.name, name: h.name, value: h.value })),
    get: (name: unknown) => list[index(name)]?.value,
    has: (name: unknown) => index(name) >= 0,
    remove(name: unknown) {
      const at = index(name);
      if (at >= 0) list.splice(at, 1);
    },
    set: (...args: unknown[]) => put(args),
    upsert: (...args: unknown[]) => put(args),
    toJSON: () => list.map((h) => ({ key: h.name, value: h.value })),
  };
}

export type HeaderList = ReturnType<typeof headerList>;
