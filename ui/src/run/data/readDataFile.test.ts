// Data files as tables: every failure text, quoting, line ends, a byte-order mark, the choice of
// JSON or CSV by name and content, and the limits.
import { describe, expect, it } from "vitest";
import { readDataFile } from ".";

const bytes = (text: string) => new TextEncoder().encode(text);

describe("readDataFile", () => {
  it.each([
    ["d.csv", "a,b\n1,2\n3,4", [{ a: "1", b: "2" }, { a: "3", b: "4" }]],
    ["d.csv", "a,b\r\n1,2\r\n\r\n3\r\n", [{ a: "1", b: "2" }, { a: "3", b: "" }]],
    ["d.csv", "a,b\r1,2\r3,4\r", [{ a: "1", b: "2" }, { a: "3", b: "4" }]],
    ["d.csv", ' a , b \n"x, ""y""",2\n"multi\nline",', [{ a: 'x, "y"', b: "2" }, { a: "multi\nline", b: "" }]],
    ["d.csv", "\uFEFFid\n7", [{ id: "7" }]],
    ["d.txt", '\uFEFF[{"id":1,"n":null,"o":{"k":[1]},"t":"x","b":true}]', [{ id: "1", n: "", o: '{"k":[1]}', t: "x", b: "true" }]],
    ["d.json", '[{"a":"1"},{"a":"2"}]', [{ a: "1" }, { a: "2" }]],
    ["d.txt", "a\n[1]", [{ a: "[1]" }]],
  ])("%s %j gives its rows", (name, text, rows) => {
    expect(readDataFile(name, bytes(text))).toEqual(rows);
  });

  it.each([
    ["d.csv", "a,b,c\n1,2,3\n4,5,6,7", "Line 3 of the CSV data file has 4 values but the header has 3 columns."],
    ["d.csv", 'a,b\n"x\n\n1,2,3', "The CSV data file has an unclosed quote."],
    ["d.csv", '"a\nb",c\n1,2\n"3",4,5', "Line 4 of the CSV data file has 3 values but the header has 2 columns."],
    ["d.csv", "a,,c\n1,2,3", "The CSV data file has an empty column name in its first line."],
    ["d.csv", "a,b\n", "The data file has no rows."],
    ["d.csv", "", "The data file has no rows."],
    ["d.json", "{}", "A JSON data file must be an array of objects, one per iteration."],
    ["d.json", "[]", "The data file has no rows."],
    ["d.json", '[{"a":1}, 2]', "Row 2 of the data file is not an object."],
    ["d.json", '[{"a":1}, ["x"]]', "Row 2 of the data file is not an object."],
    ["d.csv", `id\n${"1\n".repeat(10001)}`, "The data file has 10001 rows; the limit is 10000."],
  ])("%s %j fails with %j", (name, text, message) => {
    expect(() => readDataFile(name, bytes(text))).toThrow(message);
  });

  it("names the JSON parser's reason", () => {
    expect(() => readDataFile("d.json", bytes("[{"))).toThrow(/^The data file is not valid JSON: .+/);
  });

  it("refuses more than 20 MB before reading it", () => {
    expect(() => readDataFile("d.csv", new Uint8Array(20 * 1024 * 1024 + 1))).toThrow("The data file is larger than 20 MB.");
    expect(readDataFile("d.csv", bytes(`a\n${"x".repeat(1000)}`))).toHaveLength(1);
  });
});
