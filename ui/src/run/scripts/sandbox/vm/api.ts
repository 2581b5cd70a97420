// The script API object (`pm`, also `cm` and `rm`) over the phase's copies: variables, the
// request and response, cookies, tests, checks, the console and modules. Runs inside the engine.
import { generateDynamic, isDynamic, resolveTemplates, type RandomSource } from "../../../templates";
import { CookieJar } from "../../../../requests/cookies/jar";
import type { ConsoleLine, EnginePhase, JarWrite } from "../protocol";
import { cookieList, cookieRecord, jarHandle, responseCookies } from "./cookies";
import { expectChain } from "./expect";
import { causeText, formatValue, storedText } from "./format";
import { headerList } from "./headers";
import { jsonSafeBody } from "./rawBody";
import { parseUrl } from "./url";

type TextMap = Record<string, string>;

const hasOwn = (map: object, name: unknown) => Object.prototype.hasOwnProperty.call(map, String(name));

/** A map without a prototype, so "__proto__" or "constructor" are names like any other. */
function textMap(source: TextMap | undefined): TextMap {
  const map: TextMap = Object.create(null);
  for (const [key, value] of Object.entries(source ?? {})) map[key] = String(value);
  return map;
}

export interface PhaseState {
  globals: TextMap;
  environment: TextMap;
  request: EnginePhase["request"];
  jump: { set: boolean; name: string | null };
  jarWrites: JarWrite[];
}

export function createConsole(emit: (line: ConsoleLine) => void) {
  const method = (name: string, level: ConsoleLine["level"]) => (...args: unknown[]) =>
    emit({ level, message: `console.${name}`, detail: args.map(formatValue).join(" "), source: "Runtime" });
  return {
    debug: method("debug", "info"),
    error: method("error", "error"),
    info: method("info", "info"),
    log: method("log", "info"),
    warn: method("warn", "warning"),
  };
}

export function createState(input: EnginePhase): PhaseState {
  return {
    globals: textMap(input.globals),
    environment: textMap(input.environment),
    request: {
      bodyMode: String(input.request.bodyMode ?? "raw"),
      bodyRaw: String(input.request.bodyRaw ?? ""),
      headers: (input.request.headers ?? []).map((h) => ({ name: String(h.name), value: String(h.value) })),
      method: String(input.request.method ?? "GET"),
      url: String(input.request.url ?? ""),
    },
    jump: { set: false, name: null },
    jarWrites: [],
  };
}

export function createApi(input: EnginePhase, state: PhaseState, random: RandomSource, emit: (line: ConsoleLine) => void, require: (name: unknown) => unknown) {
  const { globals, environment, request } = state;
  const merged = (): TextMap => Object.assign(Object.create(null), globals, environment);
  const resolve = (text: string) => resolveTemplates(text, merged(), random);
  const resolvedUrl = () => resolve(request.url);
  const console = createConsole(emit);

  function accessor(map: TextMap) {
    return {
      get: (name: unknown) => (hasOwn(map, name) ? map[String(name)] : undefined),
      has: (name: unknown) => hasOwn(map, name),
      set(name: unknown, value: unknown) {
        map[String(name)] = storedText(value);
      },
      toObject: () => ({ ...map }),
      unset(name: unknown) {
        delete map[String(name)];
      },
    };
  }

  const variables = {
    get(name: unknown) {
      const all = merged();
      if (hasOwn(all, name)) return all[String(name)];
      return isDynamic(String(name)) ? generateDynamic(String(name), random) : undefined;
    },
    has: (name: unknown) => hasOwn(merged(), name) || isDynamic(String(name)),
    replaceIn: (text: unknown) => resolve(String(text ?? "")),
    set(name: unknown, value: unknown) {
      environment[String(name)] = storedText(value);
    },
    toObject: () => ({ ...merged() }),
    unset(name: unknown) {
      delete environment[String(name)];
    },
  };

  const globalsAccessor = {
    ...accessor(globals),
    set(name: unknown, value: unknown) {
      const text = storedText(value);
      globals[String(name)] = text;
      if (hasOwn(environment, name)) environment[String(name)] = text;
    },
    unset(name: unknown) {
      delete globals[String(name)];
      delete environment[String(name)];
    },
  };

  const row = textMap(input.iterationData);
  const iterationData = {
    get: (name: unknown) => (hasOwn(row, name) ? row[String(name)] : undefined),
    has: (name: unknown) => hasOwn(row, name),
    toObject: () => ({ ...row }),
    toJSON: () => ({ ...row }),
  };

  const beforeSend = input.phase === "preRequest" || input.phase === "beforeInvoke";
  const info = Object.freeze({
    eventName: beforeSend ? "prerequest" : "test",
    requestName: input.info.requestName,
    requestId: input.info.requestId,
    iteration: input.info.iteration ?? 0,
    iterationCount: input.info.iterationCount ?? 1,
  });

  const execution = Object.freeze({
    setNextRequest(name: unknown) {
      state.jump = { set: true, name: name === null || name === undefined ? null : String(name) };
    },
  });

  const url = {
    getHost: () => parseUrl(resolvedUrl()).host.split(".").filter((part) => part !== ""),
    getPath: () => parseUrl(resolvedUrl()).path,
    getPathWithQuery() {
      const parts = parseUrl(resolvedUrl());
      return parts.query === "" ? parts.path : `${parts.path}?${parts.query}`;
    },
    getQueryString: () => parseUrl(resolvedUrl()).query,
    getRaw: () => request.url,
    toJSON: () => request.url,
    toString: () => request.url,
    update(text: unknown) {
      request.url = String(text ?? "");
    },
  };

  const body = {
    get mode() {
      return request.bodyMode;
    },
    set mode(mode: unknown) {
      request.bodyMode = mode === undefined || mode === null || mode === "" ? "raw" : String(mode);
    },
    get raw() {
      return jsonSafeBody(resolve(request.bodyRaw));
    },
    set raw(text: unknown) {
      request.bodyRaw = text === undefined || text === null ? "" : String(text);
    },
    toString() {
      return body.raw;
    },
  };

  const scriptRequest = {
    get method() {
      return request.method;
    },
    set method(method: unknown) {
      const text = String(method ?? "").toUpperCase();
      request.method = text === "" ? "GET" : text;
    },
    headers: headerList(request.headers),
    url,
    body,
  };

  const answer = input.response;
  const responseHeaders = (answer?.headers ?? []).map((h) => ({ name: String(h.name), value: String(h.value) }));
  const responseBody = answer?.body ?? "";
  const response = {
    code: answer?.statusCode ?? 0,
    status: answer?.status ?? "",
    headers: headerList(responseHeaders),
    cookies: cookieList(responseCookies(responseHeaders.filter((h) => h.name.trim().toLowerCase() === "set-cookie").map((h) => h.value))),
    json: () => (responseBody.trim() === "" ? null : JSON.parse(responseBody)),
    text: () => responseBody,
    responseTime: Math.max(0, Math.round(answer?.responseTime ?? 0)),
    responseSize: input.responseSize,
    get to() {
      return expectChain(response);
    },
    toJSON: () => ({ code: response.code, headers: response.headers.toJSON(), status: response.status, body: responseBody }),
  };

  let jar: CookieJar | undefined;
  try {
    jar = input.jar ? CookieJar.restore(input.jar) : undefined;
  } catch {
    jar = undefined;
  }
  const now = () => Date.now();
  const handle = jarHandle(jar, state.jarWrites, now);
  let requestCookies: ReturnType<typeof cookieList>;
  try {
    requestCookies = cookieList(jar ? jar.cookiesFor(resolvedUrl(), now()).map(cookieRecord) : []);
  } catch {
    requestCookies = cookieList([]);
  }

  const api = {
    variables,
    collectionVariables: variables,
    environment: accessor(environment),
    globals: globalsAccessor,
    iterationData,
    info,
    execution,
    request: scriptRequest,
    response,
    cookies: { ...requestCookies, jar: () => handle },
    getCookies(target?: unknown) {
      if (!jar) return Promise.resolve([]);
      return new Promise((done) => done(handle.getAll(target ?? resolvedUrl())));
    },
    setCookie(target: unknown, name: unknown, value: unknown) {
      if (!jar) return Promise.resolve(undefined);
      return new Promise((done) => done(handle.set(target ?? resolvedUrl(), name, value)));
    },
    clearCookies(target?: unknown, name?: unknown) {
      if (!jar) return Promise.resolve(undefined);
      const where = target ?? resolvedUrl();
      return new Promise((done) => done(name === undefined ? handle.clear(where) : handle.unset(where, name)));
    },
    test(name: unknown, fn: unknown) {
      const title = `test: ${String(name)}`;
      try {
        if (typeof fn === "function") fn();
        emit({ level: "success", message: title, detail: "", source: "Runtime" });
      } catch (error) {
        emit({ level: "error", message: title, detail: causeText(error), source: "Runtime" });
      }
    },
    expect: (value: unknown) => expectChain(value),
    require,
    console,
  };
  return api;
}
