// cURL commands pasted or saved in a file: splitting a text into commands, shell quoting read as a
// shell does, and curl's options turned into requests. A command that cannot be read is skipped.
import {
  applyBody,
  applyRequestAuth,
  baseName,
  collectionPayload,
  formLinesOf,
  importedRequestSettings,
  importedRows,
  pathOfUrl,
  rawFormatFor,
  requestRecord,
  type AuthChoice,
  type RowInput,
} from "./build";
import { ImportError, type ExportRequest } from "./records";
import type { CollectionRead, ReadContext } from "./reader";
import { curlText, itemText } from "./strings";

export interface CurlCommandText {
  /** From a "#" comment line right before the command; empty when there is none. */
  name: string;
  /** The command's lines as written, continuation marks included. */
  text: string;
}

const commandStart = /^\s*curl(?:\.exe)?(?=\s|$)/;
const continuationEnd = /[\\^`]\s*$/;

/**
 * The curl commands of a text: a line starting with "curl" opens one; a line ending in "\", "^" or
 * "`", or a next line starting with blanks and "-", continues it; an empty line ends it.
 */
export function splitCurlCommands(text: string): CurlCommandText[] {
  const commands: CurlCommandText[] = [];
  let current: string[] | null = null;
  let currentName = "";
  let pendingName = "";
  const close = () => {
    if (current !== null) commands.push({ name: currentName, text: current.join("\n") });
    current = null;
  };
  for (const line of text.split(/\r?\n/)) {
    if (current !== null) {
      const previous: string = current[current.length - 1];
      if (line.trim() !== "" && (continuationEnd.test(previous) || /^[ \t]+-/.test(line))) {
        current.push(line);
        continue;
      }
      close();
    }
    if (line.trim() === "") {
      pendingName = "";
    } else if (/^\s*#/.test(line)) {
      pendingName = /^\s*#!/.test(line) ? "" : line.replace(/^\s*#+/, "").trim();
    } else if (commandStart.test(line)) {
      current = [line];
      currentName = pendingName;
      pendingName = "";
    } else {
      pendingName = "";
    }
  }
  close();
  return commands;
}

export function holdsCurlCommand(text: string): boolean {
  return text.split(/\r?\n/).some((line) => commandStart.test(line));
}

/** A command copied for the Windows command prompt escapes with "^" and continues lines with it. */
function undoWindowsEscapes(text: string): string {
  if (!/\^[ \t]*\r?\n/.test(text) && !text.includes('^"')) return text;
  return text.replace(/\^[ \t]*\r?\n/g, " ").replace(/\^(.)/gs, "$1");
}

const ansiSimple: Record<string, string> = {
  a: "\u0007",
  b: "\b",
  e: "\u001b",
  E: "\u001b",
  f: "\f",
  n: "\n",
  r: "\r",
  t: "\t",
  v: "\v",
  "\\": "\\",
  "'": "'",
  '"': '"',
  "?": "?",
};

/** Reads a $'…' body from `start` (after the opening quote); returns the text and the index after the closing quote. */
function readAnsiC(text: string, start: number): [string, number] {
  let out = "";
  let i = start;
  while (i < text.length) {
    const c = text[i];
    if (c === "'") return [out, i + 1];
    if (c !== "\\" || i + 1 >= text.length) {
      out += c;
      i += 1;
      continue;
    }
    const next = text[i + 1];
    if (next in ansiSimple) {
      out += ansiSimple[next];
      i += 2;
      continue;
    }
    const forms: [RegExp, number][] = [
      [/^[0-7]{1,3}/, 8],
      [/^x[0-9a-fA-F]{1,2}/, 16],
      [/^u[0-9a-fA-F]{1,4}/, 16],
      [/^U[0-9a-fA-F]{1,8}/, 16],
    ];
    const rest = text.slice(i + 1, i + 10);
    const form = forms.find(([pattern]) => pattern.test(rest));
    if (form !== undefined) {
      const digits = rest.match(form[0])![0];
      const code = parseInt(form[1] === 8 ? digits : digits.slice(1), form[1]);
      out += code <= 0x10ffff ? String.fromCodePoint(code) : "";
      i += 1 + digits.length;
      continue;
    }
    if (next === "c" && i + 2 < text.length) {
      out += String.fromCharCode(text.charCodeAt(i + 2) & 0x1f);
      i += 3;
      continue;
    }
    out += `\\${next}`;
    i += 2;
  }
  throw new ImportError(curlText.unterminatedAnsiC);
}

const doubleQuoteEscapes = new Set(['"', "\\", "$", "`", "\n"]);

/** The words of a command as a shell reads them; unterminated quotes fail with their texts. */
export function parseShellWords(input: string): string[] {
  const text = undoWindowsEscapes(input);
  const words: string[] = [];
  let word = "";
  let inWord = false;
  let i = 0;
  const end = () => {
    if (inWord) words.push(word);
    word = "";
    inWord = false;
  };
  while (i < text.length) {
    const c = text[i];
    if (c === " " || c === "\t" || c === "\n" || c === "\r") {
      end();
      i += 1;
    } else if (c === "\\") {
      const next = text[i + 1];
      if (next === "\n") i += 2;
      else if (next === "\r" && text[i + 2] === "\n") i += 3;
      else if (next === undefined) {
        word += c;
        inWord = true;
        i += 1;
      } else {
        word += next;
        inWord = true;
        i += 2;
      }
    } else if (c === "`" && /^`[ \t]*(\r?\n|$)/.test(text.slice(i, i + 40))) {
      // A PowerShell line continuation.
      const newline = text.indexOf("\n", i);
      i = newline < 0 ? text.length : newline + 1;
    } else if (c === "'") {
      const close = text.indexOf("'", i + 1);
      if (close < 0) throw new ImportError(curlText.unterminatedSingle);
      word += text.slice(i + 1, close);
      inWord = true;
      i = close + 1;
    } else if (c === "$" && text[i + 1] === "'") {
      const [content, next] = readAnsiC(text, i + 2);
      word += content;
      inWord = true;
      i = next;
    } else if (c === '"') {
      let j = i + 1;
      let closed = false;
      while (j < text.length) {
        const ch = text[j];
        if (ch === '"') {
          closed = true;
          break;
        }
        if (ch === "\\" && doubleQuoteEscapes.has(text[j + 1])) {
          if (text[j + 1] !== "\n") word += text[j + 1];
          j += 2;
        } else if (ch === "\\" && text[j + 1] === "\r" && text[j + 2] === "\n") {
          j += 3;
        } else {
          word += ch;
          j += 1;
        }
      }
      if (!closed) throw new ImportError(curlText.unterminatedDouble);
      inWord = true;
      i = j + 1;
    } else {
      word += c;
      inWord = true;
      i += 1;
    }
  }
  end();
  return words;
}

type OptionId =
  | "request"
  | "header"
  | "data"
  | "data-raw"
  | "data-binary"
  | "json"
  | "data-urlencode"
  | "form"
  | "form-string"
  | "user"
  | "oauth2-bearer"
  | "user-agent"
  | "cookie"
  | "referer"
  | "url"
  | "get"
  | "head"
  | "insecure"
  | "location"
  | "max-time"
  | "silent"
  | "unsupported-value"
  | "unsupported-flag";

interface OptionSpec {
  id: OptionId;
  takesValue: boolean;
}

const used = (id: OptionId, takesValue: boolean): OptionSpec => ({ id, takesValue });

const longOptions = new Map<string, OptionSpec>([
  ["--request", used("request", true)],
  ["--header", used("header", true)],
  ["--data", used("data", true)],
  ["--data-ascii", used("data", true)],
  ["--data-raw", used("data-raw", true)],
  ["--data-binary", used("data-binary", true)],
  ["--json", used("json", true)],
  ["--data-urlencode", used("data-urlencode", true)],
  ["--form", used("form", true)],
  ["--form-string", used("form-string", true)],
  ["--user", used("user", true)],
  ["--oauth2-bearer", used("oauth2-bearer", true)],
  ["--user-agent", used("user-agent", true)],
  ["--cookie", used("cookie", true)],
  ["--referer", used("referer", true)],
  ["--url", used("url", true)],
  ["--get", used("get", false)],
  ["--head", used("head", false)],
  ["--insecure", used("insecure", false)],
  ["--location", used("location", false)],
  ["--max-time", used("max-time", true)],
]);

const shortOptions = new Map<string, OptionSpec>([
  ["X", used("request", true)],
  ["H", used("header", true)],
  ["d", used("data", true)],
  ["F", used("form", true)],
  ["u", used("user", true)],
  ["A", used("user-agent", true)],
  ["b", used("cookie", true)],
  ["e", used("referer", true)],
  ["G", used("get", false)],
  ["I", used("head", false)],
  ["k", used("insecure", false)],
  ["L", used("location", false)],
  ["m", used("max-time", true)],
]);

// Options that change nothing a request keeps.
for (const name of ["--silent", "--show-error", "--verbose", "--include", "--compressed", "--fail", "--progress-bar", "--no-buffer", "--http1.1", "--http2", "--globoff"]) {
  longOptions.set(name, used("silent", false));
}
for (const letter of ["s", "S", "v", "i", "f", "#", "N", "g"]) shortOptions.set(letter, used("silent", false));

// Other curl options that take a value: skipped with their value, so the value is not read as a URL.
const valueOptions = [
  "--output", "--write-out", "--proxy", "--proxy-user", "--connect-timeout", "--retry", "--retry-delay",
  "--retry-max-time", "--max-redirs", "--range", "--upload-file", "--cookie-jar", "--dump-header", "--cacert",
  "--capath", "--cert", "--cert-type", "--key", "--key-type", "--pass", "--resolve", "--connect-to", "--interface",
  "--limit-rate", "--speed-time", "--speed-limit", "--time-cond", "--config", "--trace", "--trace-ascii", "--stderr",
  "--local-port", "--dns-servers", "--ciphers", "--tls-max", "--proto", "--proto-redir", "--noproxy", "--proxy-header",
  "--unix-socket", "--abstract-unix-socket", "--aws-sigv4", "--expect100-timeout", "--keepalive-time", "--netrc-file",
  "--output-dir", "--parallel-max", "--ftp-port", "--quote", "--mail-from", "--mail-rcpt", "--pinnedpubkey",
  "--request-target", "--socks4", "--socks4a", "--socks5", "--socks5-hostname", "--telnet-option", "--url-query",
  "--variable", "--continue-at", "--preproxy", "--proxy-cacert", "--proxy-cert", "--proxy-key", "--hostpubmd5",
  "--ech", "--happy-eyeballs-timeout-ms", "--sasl-authzid", "--login-options", "--krb", "--ftp-account",
];
for (const name of valueOptions) longOptions.set(name, used("unsupported-value", true));
for (const letter of ["o", "w", "x", "U", "r", "T", "c", "D", "E", "K", "y", "Y", "z", "P", "Q", "t", "C"]) {
  shortOptions.set(letter, used("unsupported-value", true));
}

interface Collected {
  method: string;
  urls: string[];
  headers: RowInput[];
  data: string[];
  json: boolean;
  form: string[];
  get: boolean;
  head: boolean;
  insecure: boolean;
  location: boolean;
  timeoutMs: number;
  user: string | null;
  bearer: string | null;
  warnings: string[];
}

/** The file name of a value that reads one ("@name"), else null. */
function fileOf(value: string): string | null {
  return value.startsWith("@") ? value.slice(1) : null;
}

/** Percent-encoding as curl does it: only letters, digits and "-._~" stay. */
function encodeForm(value: string): string {
  return encodeURIComponent(value).replace(/[!'()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
}

function apply(spec: OptionSpec, option: string, value: string, into: Collected): void {
  const warn = (text: string) => into.warnings.push(text);
  switch (spec.id) {
    case "request":
      into.method = value.toUpperCase();
      break;
    case "header": {
      const colon = value.indexOf(":");
      if (colon < 0) warn(curlText.headerWithoutValue(value));
      else into.headers.push({ key: value.slice(0, colon).trim(), value: value.slice(colon + 1).trim() });
      break;
    }
    case "data":
    case "data-binary":
    case "json": {
      const file = fileOf(value);
      if (file !== null) warn(curlText.dataFile(file));
      else into.data.push(spec.id === "data" ? value.replace(/[\r\n]/g, "") : value);
      if (spec.id === "json") into.json = true;
      break;
    }
    case "data-raw":
      into.data.push(value);
      break;
    case "data-urlencode": {
      const at = value.indexOf("@");
      const equals = value.indexOf("=");
      if (at >= 0 && (equals < 0 || at < equals)) warn(curlText.dataFile(value.slice(at + 1)));
      else if (equals < 0) into.data.push(encodeForm(value));
      else if (equals === 0) into.data.push(encodeForm(value.slice(1)));
      else into.data.push(`${value.slice(0, equals)}=${encodeForm(value.slice(equals + 1))}`);
      break;
    }
    case "form":
    case "form-string": {
      const equals = value.indexOf("=");
      const name = equals < 0 ? value : value.slice(0, equals);
      const content = equals < 0 ? "" : value.slice(equals + 1);
      if (spec.id === "form" && (content.startsWith("@") || content.startsWith("<"))) {
        const file = content.slice(1).split(";")[0];
        warn(curlText.formFile(name, file));
        into.form.push(`${name}=@${file}`);
      } else {
        into.form.push(`${name}=${content}`);
      }
      break;
    }
    case "user":
      into.user = value;
      break;
    case "oauth2-bearer":
      into.bearer = value;
      break;
    case "user-agent":
      into.headers.push({ key: "User-Agent", value });
      break;
    case "referer":
      into.headers.push({ key: "Referer", value });
      break;
    case "cookie":
      if (value.includes("=")) into.headers.push({ key: "Cookie", value });
      else warn(curlText.cookieFile(value));
      break;
    case "url":
      into.urls.push(value);
      break;
    case "get":
      into.get = true;
      break;
    case "head":
      into.head = true;
      break;
    case "insecure":
      into.insecure = true;
      break;
    case "location":
      into.location = true;
      break;
    case "max-time": {
      const seconds = Number(value);
      if (Number.isFinite(seconds) && seconds >= 0) into.timeoutMs = Math.round(seconds * 1000);
      else warn(curlText.optionWithValue(option, value));
      break;
    }
    case "silent":
      break;
    case "unsupported-value":
      warn(curlText.optionWithValue(option, value));
      break;
    case "unsupported-flag":
      warn(curlText.option(option));
      break;
  }
}

function collect(words: readonly string[]): Collected {
  const into: Collected = {
    method: "",
    urls: [],
    headers: [],
    data: [],
    json: false,
    form: [],
    get: false,
    head: false,
    insecure: false,
    location: false,
    timeoutMs: 0,
    user: null,
    bearer: null,
    warnings: [],
  };
  let optionsEnded = false;
  for (let i = 1; i < words.length; i += 1) {
    const word = words[i];
    const takeValue = (): string | null => (i + 1 < words.length ? words[++i] : null);
    if (optionsEnded || !word.startsWith("-") || word === "-") {
      into.urls.push(word);
    } else if (word === "--") {
      optionsEnded = true;
    } else if (word.startsWith("--")) {
      const equals = word.indexOf("=");
      const option = equals < 0 ? word : word.slice(0, equals);
      const inline = equals < 0 ? null : word.slice(equals + 1);
      const spec = longOptions.get(option);
      if (spec === undefined) {
        into.warnings.push(inline === null ? curlText.option(option) : curlText.optionWithValue(option, inline));
      } else if (spec.takesValue) {
        const value = inline ?? takeValue();
        if (value === null) into.warnings.push(curlText.option(option));
        else apply(spec, option, value, into);
      } else {
        apply(spec, option, "", into);
      }
    } else {
      // Combined short options: "-sSL", "-XPOST"; an option with a value takes the rest of the word.
      for (let k = 1; k < word.length; k += 1) {
        const letter = word[k];
        const option = `-${letter}`;
        const spec = shortOptions.get(letter) ?? used("unsupported-flag", false);
        if (!spec.takesValue) {
          apply(spec, option, "", into);
          continue;
        }
        const rest = word.slice(k + 1);
        const value = rest !== "" ? rest : takeValue();
        if (value === null) into.warnings.push(curlText.option(option));
        else apply(spec, option, value, into);
        break;
      }
    }
  }
  return into;
}

const maxNameLength = 120;

function headerValue(headers: readonly RowInput[], name: string): string | undefined {
  return [...headers].reverse().find((header) => header.key.toLowerCase() === name)?.value;
}

/** One command to a request, or an ImportError with the reason it cannot be read. */
function readCommand(command: CurlCommandText, sortOrder: number): { request: ExportRequest; warnings: string[] } {
  const words = parseShellWords(command.text);
  if (words.length === 0 || !/^curl(\.exe)?$/.test(words[0])) throw new ImportError(curlText.notCurl);
  const collected = collect(words);
  if (collected.urls.length === 0) throw new ImportError(curlText.noUrl);
  for (const extra of collected.urls.slice(1)) collected.warnings.push(curlText.extraArgument(extra));

  let url = collected.urls[0];
  if (!/^[A-Za-z][A-Za-z0-9+.-]*:\/\//.test(url) && !url.startsWith("{{")) url = `http://${url}`;
  let headers = collected.headers;
  const settings = importedRequestSettings();
  const data = collected.data.join("&");
  const hasData = collected.data.length > 0;
  let body = "";

  if (collected.get && hasData) {
    url += (url.includes("?") ? "&" : "?") + data;
  } else if (collected.form.length > 0) {
    headers = headers.filter((header) => header.key.toLowerCase() !== "content-type");
    body = collected.form.join("\n");
    applyBody(settings, "form-data", body);
  } else if (hasData) {
    if (collected.json) {
      if (headerValue(headers, "content-type") === undefined) headers.push({ key: "Content-Type", value: "application/json" });
      if (headerValue(headers, "accept") === undefined) headers.push({ key: "Accept", value: "application/json" });
    }
    const type = headerValue(headers, "content-type") ?? "";
    if (collected.json || type.toLowerCase().includes("json") || (type === "" && /^\s*[[{]/.test(data))) {
      body = data;
      applyBody(settings, "raw", body, "JSON");
    } else if (type === "" || type.toLowerCase().includes("application/x-www-form-urlencoded")) {
      body = formLinesOf(data);
      applyBody(settings, "x-www-form-urlencoded", body);
    } else {
      body = data;
      applyBody(settings, "raw", body, rawFormatFor(type, data));
    }
  }

  let auth: AuthChoice = { mode: "No auth" };
  const bearerHeader = headers.find((header) => header.key.toLowerCase() === "authorization" && /^bearer\s/i.test(header.value ?? ""));
  if (bearerHeader !== undefined) {
    auth = { mode: "Bearer token", fields: { bearerToken: (bearerHeader.value ?? "").replace(/^bearer\s+/i, "") } };
    headers = headers.filter((header) => header !== bearerHeader);
  } else if (collected.bearer !== null) {
    auth = { mode: "Bearer token", fields: { bearerToken: collected.bearer } };
  } else if (collected.user !== null) {
    const colon = collected.user.indexOf(":");
    auth = {
      mode: "Basic auth",
      fields: {
        basicUsername: colon < 0 ? collected.user : collected.user.slice(0, colon),
        basicPassword: colon < 0 ? "" : collected.user.slice(colon + 1),
      },
    };
  }
  applyRequestAuth(settings, auth);
  settings.http.headers = importedRows("header", headers);
  settings.http.options.followRedirects = collected.location;
  if (collected.insecure) settings.http.options.validateTlsCertificates = false;
  settings.http.timeoutMs = collected.timeoutMs;

  const hasBody = hasData || collected.form.length > 0;
  const method = collected.head
    ? "HEAD"
    : collected.method !== ""
      ? collected.method
      : collected.get
        ? "GET"
        : hasBody
          ? "POST"
          : "GET";
  const name = (command.name !== "" ? command.name : `${method} ${pathOfUrl(url)}`).slice(0, maxNameLength);
  const item = itemText.request(name);
  return {
    request: requestRecord({ name, sortOrder, method, url, body, settings }),
    warnings: collected.warnings.map((warning) => `${item}: ${warning}`),
  };
}

export function readCurl(text: string, context: ReadContext): CollectionRead {
  const commands = splitCurlCommands(text);
  if (commands.length === 0) throw new ImportError(curlText.noCommand);
  const requests: ExportRequest[] = [];
  const warnings: string[] = [];
  const reasons: string[] = [];
  commands.forEach((command, index) => {
    try {
      const read = readCommand(command, requests.length);
      requests.push(read.request);
      warnings.push(...read.warnings);
    } catch (error) {
      if (!(error instanceof ImportError)) throw error;
      reasons.push(error.message);
      warnings.push(curlText.commandSkipped(index + 1, error.message));
    }
  });
  if (requests.length === 0) throw new ImportError(curlText.noneRead(reasons.join(" ")));
  const name = context.fileName === "" ? "" : baseName(context.fileName, [".sh", ".txt", ".curl"]);
  const payload = collectionPayload(
    context.now,
    {
      name: name || curlText.defaultCollectionName,
      description: context.fileName === "" ? "" : curlText.importedFrom(context.fileName),
    },
    [],
    requests,
  );
  return { payload, warnings };
}
