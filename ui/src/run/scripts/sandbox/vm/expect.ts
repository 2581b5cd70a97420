// The `expect` chain of scripts: connecting words, `not` that flips each time it is read, `deep`,
// getter checks and method checks, each failing with its own message. Runs inside the engine.
import { deepEqual, lengthOf } from "./deep";
import { formatValue } from "./format";

interface ResponseLike {
  code: number;
  status?: string;
  headers: { get(name: string): string | undefined; has(name: string): boolean };
  text?: () => string;
  json?: () => unknown;
}

export function isResponse(value: unknown): value is ResponseLike {
  if (typeof value !== "object" || value === null) return false;
  const v = value as Record<string, unknown>;
  const headers = v.headers as Record<string, unknown> | undefined;
  return typeof v.code === "number" && typeof headers === "object" && headers !== null && typeof headers.get === "function";
}

function typeName(value: unknown): string {
  if (value === null) return "null";
  if (Array.isArray(value)) return "array";
  if (value instanceof Date) return "date";
  if (value instanceof RegExp) return "regexp";
  return typeof value;
}

const article = (word: string) => (/^[aeiou]/i.test(word) ? "an" : "a");

function hasPath(value: unknown, name: string): { found: boolean; actual?: unknown } {
  const own = (target: unknown, key: string) =>
    target !== null && target !== undefined && Object.prototype.hasOwnProperty.call(Object(target), key);
  const steps = own(value, name) ? [name] : name.split(".");
  let current = value;
  for (const step of steps) {
    if (!own(current, step)) return { found: false };
    current = (current as Record<string, unknown>)[step];
  }
  return { found: true, actual: current };
}

const textOf = (value: unknown) => (typeof value === "string" ? value : formatValue(value));

export function expectChain(value: unknown, negated = false) {
  const state = { negated, deep: false };
  const v = formatValue(value);

  function check(passes: boolean, message: string, negatedMessage: string) {
    if (state.negated ? passes : !passes) throw new Error(state.negated ? negatedMessage : message);
    return chain;
  }

  function bodyText(): string {
    if (isResponse(value) && typeof value.text === "function") return value.text();
    return textOf(value);
  }

  function parsedBody(): { ok: boolean; value?: unknown } {
    try {
      if (isResponse(value) && typeof value.json === "function") return { ok: true, value: value.json() };
      return { ok: true, value: typeof value === "string" ? JSON.parse(value) : value };
    } catch {
      return { ok: false };
    }
  }

  function property(name: unknown, ...expected: unknown[]) {
    const path = String(name);
    const { found, actual } = hasPath(value, path);
    if (expected.length === 0) return check(found, `Expected ${v} to have property ${path}.`, `Expected ${v} not to have property ${path}.`);
    const x = formatValue(expected[0]);
    return check(
      found && deepEqual(actual, expected[0]),
      `Expected property ${path} to be ${x}, but it is ${found ? formatValue(actual) : "missing"}.`,
      `Expected property ${path} not to be ${x}.`,
    );
  }

  function equal(x: unknown) {
    const same = state.deep ? deepEqual(value, x) : Object.is(value, x);
    return check(same, `Expected ${v} to equal ${formatValue(x)}.`, `Expected ${v} not to equal ${formatValue(x)}.`);
  }

  function eql(x: unknown) {
    return check(deepEqual(value, x), `Expected ${v} to deeply equal ${formatValue(x)}.`, `Expected ${v} not to deeply equal ${formatValue(x)}.`);
  }

  function include(x: unknown) {
    let passes: boolean;
    if (Array.isArray(value)) passes = value.some((element) => (state.deep ? deepEqual(element, x) : Object.is(element, x)));
    else if (typeof value === "object" && value !== null && typeof x === "object" && x !== null)
      passes = Object.keys(x).every(
        (key) => Object.prototype.hasOwnProperty.call(value, key) && deepEqual((value as Record<string, unknown>)[key], (x as Record<string, unknown>)[key]),
      );
    else passes = textOf(value).includes(textOf(x));
    return check(passes, `Expected ${v} to include ${formatValue(x)}.`, `Expected ${v} not to include ${formatValue(x)}.`);
  }

  const compare = (test: (a: number, b: number) => boolean, word: string, negatedWord?: string) => (n: unknown) =>
    check(
      test(Number(value), Number(n)),
      `Expected ${v} to be ${word} ${formatValue(n)}.`,
      negatedWord ? `Expected ${v} to be ${negatedWord} ${formatValue(n)}.` : `Expected ${v} not to be ${word} ${formatValue(n)}.`,
    );

  function lengthCheck(n: unknown) {
    const length = lengthOf(value);
    return check(length === Number(n), `Expected ${v} to have length ${formatValue(n)}, but it has ${String(length)}.`, `Expected ${v} not to have length ${formatValue(n)}.`);
  }

  function match(re: unknown) {
    const pattern = re instanceof RegExp ? new RegExp(re.source, re.flags.replace("g", "").replace("y", "")) : new RegExp(String(re));
    const shown = re instanceof RegExp ? String(re) : String(re);
    return check(pattern.test(textOf(value)), `Expected ${v} to match ${shown}.`, `Expected ${v} not to match ${shown}.`);
  }

  function keys(...names: unknown[]) {
    const list = (names.length === 1 && Array.isArray(names[0]) ? names[0] : names).map(String);
    const passes =
      typeof value === "object" && value !== null && list.every((name) => Object.prototype.hasOwnProperty.call(value, name));
    return check(passes, `Expected ${v} to have keys ${list.join(", ")}.`, `Expected ${v} not to have keys ${list.join(", ")}.`);
  }

  function type(name: unknown) {
    const wanted = String(name).toLowerCase();
    const actual = typeName(value);
    return check(actual === wanted, `Expected ${v} to be ${article(wanted)} ${wanted}, but it is ${actual}.`, `Expected ${v} not to be ${wanted}.`);
  }

  const ok = (word: string) => {
    if (isResponse(value)) {
      const passes = value.code >= 200 && value.code <= 299;
      return check(passes, `Expected status ${value.code} to be ${word}.`, `Expected ${v} not to be ${word}.`);
    }
    return check(Boolean(value), `Expected ${v} to be ${word}.`, `Expected ${v} not to be ${word}.`);
  };

  const chain = {
    get to() { return chain; },
    get be() { return chain; },
    get been() { return chain; },
    get is() { return chain; },
    get that() { return chain; },
    get which() { return chain; },
    get and() { return chain; },
    get has() { return chain; },
    get have() { return chain; },
    get with() { return chain; },
    get at() { return chain; },
    get of() { return chain; },
    get same() { return chain; },
    get but() { return chain; },
    get does() { return chain; },
    get still() { return chain; },
    get also() { return chain; },
    get not() {
      state.negated = !state.negated;
      return chain;
    },
    get deep() {
      state.deep = true;
      return chain;
    },

    get ok() { return ok("ok"); },
    get success() { return ok("a success"); },
    get true() { return check(value === true, `Expected ${v} to be true.`, "Expected true not to be true."); },
    get false() { return check(value === false, `Expected ${v} to be false.`, "Expected false not to be false."); },
    get null() { return check(value === null, `Expected ${v} to be null.`, "Expected value not to be null."); },
    get undefined() { return check(value === undefined, `Expected ${v} to be undefined.`, "Expected value not to be undefined."); },
    get NaN() { return check(typeof value === "number" && Number.isNaN(value), `Expected ${v} to be NaN.`, "Expected value not to be NaN."); },
    get exist() { return check(value !== null && value !== undefined, "Expected value to exist.", `Expected ${v} not to exist.`); },
    get empty() { return check(lengthOf(value) === 0, `Expected ${v} to be empty.`, `Expected ${v} not to be empty.`); },
    get json() {
      let passes = true;
      try {
        JSON.parse(bodyText());
      } catch {
        passes = false;
      }
      return check(passes, "Expected the body to be JSON.", "Expected the body not to be JSON.");
    },

    a: type,
    an: type,
    equal,
    equals: equal,
    eq: equal,
    eql,
    eqls: eql,
    include,
    includes: include,
    contain: include,
    contains: include,
    above: compare((a, b) => a > b, "above"),
    gt: compare((a, b) => a > b, "above"),
    greaterThan: compare((a, b) => a > b, "above"),
    below: compare((a, b) => a < b, "below"),
    lt: compare((a, b) => a < b, "below"),
    lessThan: compare((a, b) => a < b, "below"),
    least: compare((a, b) => a >= b, "at least", "below"),
    gte: compare((a, b) => a >= b, "at least", "below"),
    most: compare((a, b) => a <= b, "at most", "above"),
    lte: compare((a, b) => a <= b, "at most", "above"),
    within(lo: unknown, hi: unknown) {
      const n = Number(value);
      const raw = String(value);
      return check(
        Number(lo) <= n && n <= Number(hi),
        `Expected ${raw} to be within ${String(lo)}..${String(hi)}.`,
        `Expected ${raw} not to be within ${String(lo)}..${String(hi)}.`,
      );
    },
    lengthOf: lengthCheck,
    length: lengthCheck,
    match,
    matches: match,
    oneOf(list: unknown) {
      const passes = Array.isArray(list) && list.some((element) => deepEqual(element, value));
      return check(passes, `Expected ${v} to be one of ${formatValue(list)}.`, `Expected ${v} not to be one of ${formatValue(list)}.`);
    },
    string(s: unknown) {
      return check(textOf(value).includes(textOf(s)), `Expected ${v} to contain ${formatValue(s)}.`, `Expected ${v} not to contain ${formatValue(s)}.`);
    },
    keys,
    key: keys,
    property,
    nested: property,
    status(s: unknown) {
      const response = (typeof value === "object" && value !== null ? value : {}) as Partial<ResponseLike>;
      const code = typeof response.code === "number" ? response.code : 0;
      const text = typeof response.status === "string" ? response.status : "";
      const passes = typeof s === "number" ? code === s : String(s) === text || String(s) === String(code);
      const got = text === "" ? String(code) : `${code} ${text}`;
      return check(passes, `Expected status ${formatValue(s)}, got ${got}.`, `Expected status not to be ${formatValue(s)}.`);
    },
    header(name: unknown, ...expected: unknown[]) {
      const headers = isResponse(value) ? value.headers : undefined;
      const key = String(name);
      const present = headers?.has(key) ?? false;
      if (expected.length === 0) return check(present, `Expected header ${key}.`, `Expected no header ${key}.`);
      const actual = headers?.get(key);
      return check(
        present && actual === expected[0],
        `Expected header ${key} to be ${formatValue(expected[0])}, got ${formatValue(actual)}.`,
        `Expected header ${key} not to be ${formatValue(expected[0])}.`,
      );
    },
    body(x: unknown) {
      let passes: boolean;
      if (typeof x === "string") passes = bodyText() === x;
      else {
        const parsed = parsedBody();
        passes = parsed.ok && deepEqual(parsed.value, x);
      }
      return check(passes, "Expected the body to match.", "Expected the body not to match.");
    },
    jsonBody(path?: unknown, ...expected: unknown[]) {
      const parsed = parsedBody();
      if (path === undefined) return check(parsed.ok, "Expected the body to be JSON.", "Expected the body not to be JSON.");
      expectChain(parsed.ok ? parsed.value : undefined, state.negated).property(path, ...expected);
      return chain;
    },
  };
  return chain;
}

export type ExpectChain = ReturnType<typeof expectChain>;
