// The Go snippet: net/http with only the imports it uses, the default client unless a time-out
// or redirects left alone ask for a client of its own.
import { jsonQuote } from "../quoting";
import type { SnippetRequest } from "../snippetRequest";

/** Struct fields with their values lined up one blank after the longest "Name:". */
function fields(entries: ReadonlyArray<readonly [string, string[]]>, unit: string): string[] {
  const width = Math.max(...entries.map(([name]) => name.length + 1));
  return entries.flatMap(([name, [first, ...rest]]) => [`${unit}${`${name}:`.padEnd(width)} ${first}`, ...rest.map((line) => unit + line)]);
}

export function go(r: SnippetRequest): string {
  const u = r.indent;
  const imports = ["fmt", "io", "net/http", ...(r.hasBody ? ["strings"] : []), ...(r.timeoutMs > 0 ? ["time"] : [])];
  const check = [`${u}if err != nil {`, `${u}${u}panic(err)`, `${u}}`];
  const body: string[] = [`${u}url := ${jsonQuote(r.url)}`];
  if (r.hasBody) body.push(`${u}payload := strings.NewReader(${jsonQuote(r.body)})`);
  body.push("", `${u}req, err := http.NewRequest(${jsonQuote(r.method)}, url, ${r.hasBody ? "payload" : "nil"})`, ...check);
  for (const h of r.headers) body.push(`${u}req.Header.Add(${jsonQuote(h.name)}, ${jsonQuote(h.value)})`);
  body.push("");

  const clientFields: Array<readonly [string, string[]]> = [];
  if (r.timeoutMs > 0) clientFields.push(["Timeout", [`${r.timeoutMs} * time.Millisecond,`]]);
  if (!r.followRedirects) {
    clientFields.push(["CheckRedirect", ["func(req *http.Request, via []*http.Request) error {", `${u}return http.ErrUseLastResponse`, "},"]]);
  }
  if (clientFields.length === 0) {
    body.push(`${u}res, err := http.DefaultClient.Do(req)`);
  } else {
    body.push(`${u}client := &http.Client{`, ...fields(clientFields, u + u), `${u}}`, `${u}res, err := client.Do(req)`);
  }
  body.push(...check, `${u}defer res.Body.Close()`, "", `${u}body, err := io.ReadAll(res.Body)`, ...check, `${u}fmt.Println(res.StatusCode, string(body))`);

  return ["package main", "", "import (", ...imports.map((name) => `${u}${jsonQuote(name)}`), ")", "", "func main() {", ...body, "}"].join("\n");
}
