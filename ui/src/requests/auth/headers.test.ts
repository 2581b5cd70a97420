// The two Authorization header forms.
import { describe, expect, it } from "vitest";
import { basicAuthorization, bearerAuthorization } from "./headers";

describe("header forms", () => {
  it.each([
    ["a", "b", "Basic YTpi"],
    ["ü", "p", "Basic w7w6cA=="],
    [" a ", " b ", "Basic IGEgOiBiIA=="],
    ["", "", "Basic Og=="],
    ["user", "pass", "Basic dXNlcjpwYXNz"],
    ["日本", "🔑", "Basic 5pel5pysOvCflJE="],
  ])("basic %j / %j is %j", (user, password, header) => {
    expect(basicAuthorization(user, password)).toBe(header);
  });

  it("bearer trims the token", () => {
    expect(bearerAuthorization("  abc.def \n")).toBe("Bearer abc.def");
  });
});
