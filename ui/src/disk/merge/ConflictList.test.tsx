// The conflict view in jsdom: grouping per object, the delete-modify choice, typed values of each
// type with the two messages, and values shown as plain text.
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { ConflictList } from "./ConflictList";
import type { Conflict, Resolutions } from "./conflicts";
import { shownValue } from "./conflictValues";

afterEach(cleanup);

const field = (fields: Partial<Conflict>): Conflict => ({
  key: 'request:R1:["settings","http","timeoutMs"]',
  entity: "request",
  id: "R1",
  name: "Create user",
  type: "field",
  field: "settings.http.timeoutMs",
  base: 10,
  ours: 30,
  theirs: true,
  ...fields,
});

/** The view with its owner's state, so a change shows as the owner would pass it back. */
function Owner({ conflicts, place = "repository" as const, onChange }: { conflicts: Conflict[]; place?: "folder" | "bucket" | "repository"; onChange: (r: Resolutions) => void }) {
  const [resolutions, setResolutions] = useState<Resolutions>({});
  return (
    <ConflictList
      conflicts={conflicts}
      place={place}
      resolutions={resolutions}
      onChange={(next) => {
        setResolutions(next);
        onChange(next);
      }}
    />
  );
}

const typeInto = (label: string, text: string) => fireEvent.change(screen.getByLabelText(label), { target: { value: text } });

describe("ConflictList", () => {
  it("holds a typed value to JSON of a side's type, with the two messages", () => {
    const onChange = vi.fn();
    const conflict = field({});
    render(<Owner conflicts={[conflict]} onChange={onChange} />);
    const label = "Merged value of settings.http.timeoutMs";
    typeInto(label, "abc");
    expect(screen.getByRole("alert").textContent).toBe('This field is not text: type valid JSON, for example 30, true or ["a", "b"].');
    expect(onChange).not.toHaveBeenCalled();
    typeInto(label, '"x"');
    expect(screen.getByRole("alert").textContent).toBe("Type a number or boolean, like the two sides.");
    expect(onChange).not.toHaveBeenCalled();
    typeInto(label, "45");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(onChange).toHaveBeenLastCalledWith({ [conflict.key]: { value: 45 } });
    // A value that no longer reads takes the earlier typed one away.
    typeInto(label, "45,");
    expect(onChange).toHaveBeenLastCalledWith({});
  });

  it.each([
    ["a list", ["a"], { k: 1 }, '["b", "c"]', ["b", "c"], "7", "Type a list or object, like the two sides."],
    ["null", null, 3, "null", null, '"n"', "Type a null or number, like the two sides."],
    ["an object", { a: 1 }, "text", '{"b": 2}', { b: 2 }, "[]", "Type a object or string, like the two sides."],
    ["a string beside a number", "text", 3, '"typed"', "typed", "true", "Type a string or number, like the two sides."],
    ["booleans on both sides", false, true, "true", true, "0", "Type a boolean, like the two sides."],
  ])("takes %s of a side's type and refuses another", (_name, ours, theirs, typed, value, wrong, refusal) => {
    const onChange = vi.fn();
    const conflict = field({ ours, theirs });
    render(<Owner conflicts={[conflict]} onChange={onChange} />);
    typeInto("Merged value of settings.http.timeoutMs", typed);
    expect(onChange).toHaveBeenLastCalledWith({ [conflict.key]: { value } });
    typeInto("Merged value of settings.http.timeoutMs", wrong);
    expect(screen.getByRole("alert").textContent).toBe(refusal);
  });

  it("takes a typed text as it is when both sides are texts, and picks sides", () => {
    const onChange = vi.fn();
    const conflict = field({ key: 'request:R1:["docs"]', field: "docs", base: "a", ours: "b", theirs: "c" });
    render(<Owner conflicts={[conflict]} place="folder" onChange={onChange} />);
    typeInto("Merged value of docs", "not JSON, and that is fine");
    expect(onChange).toHaveBeenLastCalledWith({ [conflict.key]: { value: "not JSON, and that is fine" } });
    fireEvent.click(screen.getByLabelText("the folder", { exact: false }));
    expect(onChange).toHaveBeenLastCalledWith({ [conflict.key]: "theirs" });
    fireEvent.click(screen.getByLabelText("here", { exact: false }));
    expect(onChange).toHaveBeenLastCalledWith({ [conflict.key]: "ours" });
  });

  it("asks for a side on delete-modify, described by who deleted, and offers no typed value", () => {
    const onChange = vi.fn();
    const deleted = (deletedBy: "ours" | "theirs", id: string): Conflict => ({
      key: `request:${id}:*`,
      entity: "request",
      id,
      name: `Request ${id}`,
      type: "delete-modify",
      field: "",
      base: { id, url: "/a" },
      ours: deletedBy === "ours" ? undefined : { id, url: "/b" },
      theirs: deletedBy === "theirs" ? undefined : { id, url: "/c" },
      deletedBy,
    });
    render(<Owner conflicts={[deleted("ours", "A"), deleted("theirs", "B")]} place="bucket" onChange={onChange} />);
    const first = screen.getByRole("region", { name: "Request: Request A" });
    expect(within(first).getByRole("group").querySelector("legend")!.textContent).toBe("deleted here, changed in the bucket");
    expect(within(first).getByText("Choose one of the two sides: one of them deleted this.")).toBeTruthy();
    expect(within(first).queryByRole("textbox")).toBeNull();
    // The side that deleted shows as empty.
    expect([...first.querySelectorAll("pre")].map((pre) => pre.textContent)).toEqual(["(empty)", '{\n  "id": "A",\n  "url": "/c"\n}']);
    fireEvent.click(within(first).getByLabelText("the bucket", { exact: false }));
    expect(onChange).toHaveBeenLastCalledWith({ "request:A:*": "theirs" });
    const second = screen.getByRole("region", { name: "Request: Request B" });
    expect(second.querySelector("legend")!.textContent).toBe("changed here, deleted in the bucket");
  });

  it("groups conflicts per object and shows names and values as plain text", () => {
    const conflicts = [
      field({ key: "k1", field: "url", name: "<b>bold</b>", ours: "<img src=x onerror=alert(1)>", theirs: "b" }),
      field({ key: "k2", field: "docs", name: "<b>bold</b>", ours: "a", theirs: "b" }),
      field({ key: "k3", id: "E", entity: "environment", name: "Dev", field: "variables.API_KEY.value", ours: "a", theirs: "b" }),
    ];
    render(<Owner conflicts={conflicts} onChange={() => {}} />);
    const regions = screen.getAllByRole("region").filter((region) => region.getAttribute("aria-label") !== "Conflicts");
    expect(regions.map((region) => [region.getAttribute("aria-label"), region.querySelectorAll("fieldset").length])).toEqual([
      ["Request: <b>bold</b>", 2],
      ["Environment: Dev", 1],
    ]);
    expect(document.querySelector("b, img")).toBeNull();
    expect(screen.getByText("<img src=x onerror=alert(1)>")).toBeTruthy();
  });
});

describe("shownValue", () => {
  it.each([
    [undefined, "(empty)"],
    ["", "(empty)"],
    ["text\nlines", "text\nlines"],
    [null, "null"],
    [{ a: [1] }, '{\n  "a": [\n    1\n  ]\n}'],
    ["x".repeat(2001), `${"x".repeat(2000)}…`],
    ["x".repeat(2000), "x".repeat(2000)],
  ])("%j", (value, text) => {
    expect(shownValue(value)).toBe(text);
  });
});
