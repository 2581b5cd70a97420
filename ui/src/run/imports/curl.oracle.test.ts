// @vitest-environment node
// curlconverter reads the same commands as a second opinion: URL, method, headers and data must
// agree where curl and the import agree (curlconverter adds a form Content-Type; that is ignored).
// The "--opt=value" form is ours alone: curl itself does not read it.
import { toJsonObject } from "curlconverter";
import { describe, expect, it } from "vitest";
import { headerLines, importCollection, settingsOf } from "./testing";

const commands = [
  `curl -X POST http://127.0.0.1:8080/a -d '{"a":1}'`,
  "curl -G -d a=1 -d b=2 http://127.0.0.1:8080/a",
  "curl -sSLkXPUT -HX-A:1 https://h.example/c",
  "curl -I https://h.example/x",
  "curl --data-raw $'a\\nb' -H 'Content-Type: text/plain' https://h.example/b",
  "curl -u me:pw https://h.example/a -A Agent/1 -e https://r.example",
  "curl https://h.example/a -b 'a=1; b=2'",
  "curl -d a=1 -d b=2 https://h.example/a",
  "curl --data-urlencode 'a=x y' https://h.example/a",
  `curl 'https://h.example/a?x=1&y=2' -H 'Accept: */*' -H "X-Quoted: \\"q\\""`,
  "curl --request DELETE --url https://h.example/d --header 'X-Trace: 1'",
  "curl -X PATCH https://h.example/p -H 'Content-Type: application/json' --data-binary '[1]'",
];

describe("curlconverter agrees", () => {
  it.each(commands)("%s", (command) => {
    const oracle = toJsonObject(command) as {
      raw_url: string;
      method: string;
      headers?: Record<string, string>;
      data?: string | Record<string, string>;
      queries?: Record<string, string>;
    };
    const request = importCollection(command).payload.requests[0];
    expect(request.url).toBe(oracle.raw_url);
    expect(request.method).toBe(oracle.method.toUpperCase());

    const ours = headerLines(request);
    const theirs = Object.entries(oracle.headers ?? {})
      .filter(([name, value]) => !(name === "Content-Type" && value === "application/x-www-form-urlencoded" && !ours.some((line) => line.startsWith("Content-Type:"))))
      .map(([name, value]) => `${name}: ${value}`);
    expect(ours).toEqual(theirs);

    if (typeof oracle.data === "string") expect(request.body).toBe(oracle.data);
    else if (oracle.data !== undefined && settingsOf(request).http.bodyMode === "raw") {
      // JSON data, which curlconverter hands back parsed.
      expect(JSON.parse(request.body)).toEqual(oracle.data);
    } else if (oracle.data !== undefined) {
      expect(settingsOf(request).http.bodyMode).toBe("x-www-form-urlencoded");
      expect(request.body).toBe(Object.entries(oracle.data).map(([key, value]) => `${key}=${value}`).join("\n"));
    } else expect(request.body).toBe("");
  });
});
