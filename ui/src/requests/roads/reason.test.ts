// The reason phrase: the leading code and the blanks after it go, nothing else.
import { describe, expect, it } from "vitest";
import { reasonPhrase } from "./reason";

describe("reason phrase", () => {
  it.each([
    ["200 OK", "OK"],
    ["404", ""],
    ["204 No Content", "No Content"],
    ["OK", "OK"],
    ["", ""],
    ["500  Internal Server Error", "Internal Server Error"],
    ["HTTP/1.1 200 OK", "HTTP/1.1 200 OK"],
    ["200 OK 1", "OK 1"],
  ])("%j gives %j", (status, phrase) => {
    expect(reasonPhrase(status)).toBe(phrase);
  });
});
