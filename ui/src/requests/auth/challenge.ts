// The challenges of WWW-Authenticate headers: several per header, parameters as name=value with
// plain or double-quoted values (backslash escapes, commas inside quotes), names in lower case.
import type { Header, SendInput, SendResult, Sender } from "../roads/types";

export interface Challenge {
  /** In lower case. */
  scheme: string;
  params: Map<string, string>;
}

const tokenChar = /[!#$%&'*+\-.^_`|~0-9A-Za-z]/;
const token68 = /^[A-Za-z0-9\-._~+/]+=*/;

class Reader {
  at = 0;
  constructor(private readonly text: string) {}
  get done() {
    return this.at >= this.text.length;
  }
  peek() {
    return this.text[this.at] ?? "";
  }
  rest() {
    return this.text.slice(this.at);
  }
  skipBlanks() {
    while (this.peek() === " " || this.peek() === "\t") this.at += 1;
  }
  token(): string {
    const start = this.at;
    while (!this.done && tokenChar.test(this.peek())) this.at += 1;
    return this.text.slice(start, this.at);
  }
  quoted(): string {
    this.at += 1;
    let out = "";
    while (!this.done && this.peek() !== '"') {
      if (this.peek() === "\\" && this.at + 1 < this.text.length) this.at += 1;
      out += this.peek();
      this.at += 1;
    }
    this.at += 1;
    return out;
  }
  skipPastComma() {
    while (!this.done && this.peek() !== ",") this.at += 1;
    this.at += 1;
  }
}

/** A credential word after the scheme ("Negotiate YWJj=="), alone up to a comma or the end. */
function readToken68(r: Reader): boolean {
  const word = token68.exec(r.rest());
  if (!word) return false;
  const after = r.rest().slice(word[0].length).replace(/^[ \t]*/, "");
  if (after !== "" && !after.startsWith(",")) return false;
  r.at += word[0].length;
  return true;
}

/** Parameters up to the next challenge: a word not followed by "=" is the next scheme. */
function readParams(r: Reader, params: Map<string, string>) {
  for (;;) {
    r.skipBlanks();
    if (r.done) return;
    if (r.peek() === ",") {
      r.at += 1;
      continue;
    }
    const start = r.at;
    const name = r.token();
    if (name === "") {
      r.skipPastComma();
      continue;
    }
    r.skipBlanks();
    if (r.peek() !== "=") {
      r.at = start;
      return;
    }
    r.at += 1;
    r.skipBlanks();
    const value = r.peek() === '"' ? r.quoted() : r.token();
    const key = name.toLowerCase();
    if (!params.has(key)) params.set(key, value);
    r.skipBlanks();
    if (!r.done && r.peek() !== ",") r.skipPastComma();
  }
}

/** One header value's challenges, in order; text that is not a challenge is skipped. */
export function parseChallenges(value: string): Challenge[] {
  const out: Challenge[] = [];
  const r = new Reader(value);
  while (!r.done) {
    r.skipBlanks();
    if (r.peek() === ",") {
      r.at += 1;
      continue;
    }
    const scheme = r.token();
    if (scheme === "") {
      r.skipPastComma();
      continue;
    }
    const challenge: Challenge = { scheme: scheme.toLowerCase(), params: new Map() };
    out.push(challenge);
    r.skipBlanks();
    if (!readToken68(r)) readParams(r, challenge.params);
  }
  return out;
}

/** Every challenge of the response's www-authenticate headers (any case), header by header. */
export function responseChallenges(headers: readonly Header[]): Challenge[] {
  return headers.filter((h) => h.name.toLowerCase() === "www-authenticate").flatMap((h) => parseChallenges(h.value));
}

/**
 * A sender that answers a 401 once: the first attempt goes without Authorization; when
 * `authorizationFor` finds an answer to the 401's challenges, a second attempt carries it and its
 * result comes back with both durations added. There is no third attempt.
 */
export function challengeExchange(
  sender: Sender,
  authorizationFor: (answer: SendResult, first: SendInput) => Promise<string | undefined>,
): Sender {
  return async (input, stream) => {
    const first: SendInput = { ...input, headers: input.headers.filter((h) => h.name.toLowerCase() !== "authorization") };
    const answer = await sender(first, stream);
    if (answer.statusCode !== 401) return answer;
    const authorization = await authorizationFor(answer, first);
    if (authorization === undefined) return answer;
    const second = await sender({ ...first, headers: [...first.headers, { name: "Authorization", value: authorization }] }, stream);
    return { ...second, durationMs: answer.durationMs + second.durationMs };
  };
}
