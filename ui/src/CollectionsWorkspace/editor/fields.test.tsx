// The editor's fields in jsdom with a request's variables: highlighting and tooltips, the
// completion list's keys (wrapping arrows, Enter and Tab, Escape, closing on a click and 120 ms
// after blur), "$" staying GraphQL's own in a GraphQL document, and plain fields without variables.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { FieldVariablesContext, LineField, TextArea, type FieldVariables } from "./fields";
import type { FieldLanguage } from "../environments/highlight";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const variables: FieldVariables = {
  values: () => ({ baseUrl: "https://base.example", basePath: "/v1", token: "t0p", host: "h" }),
  names: () => ["token", "baseUrl", "basePath", "host", "$guid"],
  secret: (name) => name === "token",
};

function Harness({ area = false, language = "plain", initial = "", vars = variables }: { area?: boolean; language?: FieldLanguage; initial?: string; vars?: FieldVariables | null }) {
  const [value, setValue] = useState(initial);
  const Field = area ? TextArea : LineField;
  return (
    <FieldVariablesContext.Provider value={vars}>
      <Field label="Field" value={value} onChange={setValue} language={language} />
    </FieldVariablesContext.Provider>
  );
}

const field = () => screen.getByRole("textbox", { name: "Field" }) as HTMLTextAreaElement;
const type = (text: string) => fireEvent.change(field(), { target: { value: text, selectionStart: text.length, selectionEnd: text.length } });
const options = () => screen.queryAllByRole("option").map((o) => [o.textContent, o.getAttribute("aria-selected")]);

describe("highlighting", () => {
  it("marks references ok or missing, with the value, the mask or the missing text as tooltip", () => {
    const { container } = render(<Harness initial="{{baseUrl}}/{{token}}/{{nope}}/{{$guid}}" />);
    const marks = [...container.querySelectorAll(".var-backdrop [data-variable]")].map((m) => [m.getAttribute("data-variable"), m.getAttribute("data-state"), m.getAttribute("title")]);
    expect(marks).toEqual([
      ["baseUrl", "ok", "https://base.example"],
      ["token", "ok", "••••••"],
      ["nope", "missing", "Not defined in current environment"],
      ["$guid", "ok", "Built-in dynamic variable"],
    ]);
    expect(container.querySelector(".var-backdrop")?.textContent).toBe("{{baseUrl}}/{{token}}/{{nope}}/{{$guid}}\u200b");
  });

  it("the owner's own scroll, click and focus handlers still run", () => {
    const own = { onScroll: vi.fn(), onClick: vi.fn(), onBlur: vi.fn() };
    render(
      <FieldVariablesContext.Provider value={variables}>
        <TextArea label="Field" value="{{host}}" onChange={() => {}} {...own} />
      </FieldVariablesContext.Provider>,
    );
    fireEvent.scroll(field());
    fireEvent.click(field());
    fireEvent.blur(field());
    expect([own.onScroll, own.onClick, own.onBlur].map((f) => f.mock.calls.length)).toEqual([1, 1, 1]);
  });

  it("a field outside a request editor stays a plain field", () => {
    const { container } = render(<Harness initial="{{baseUrl}}" vars={null} />);
    expect(container.querySelector(".var-backdrop")).toBeNull();
    expect(field().className).toBe("line-field");
  });

  it("draws markup typed into the field as text", () => {
    const { container } = render(<Harness initial={'<img src=x onerror="alert(1)">{{nope}}'} area language="json" />);
    expect(container.querySelector(".var-backdrop img")).toBeNull();
    expect(container.querySelector(".var-backdrop")?.textContent).toContain("<img src=x");
  });
});

describe("completion", () => {
  it("lists starting matches first with values or Set value, wraps with the arrows, and Enter puts the reference in", () => {
    render(<Harness />);
    type("{{ba");
    expect(options()).toEqual([
      ["{{basePath}}/v1", "true"],
      ["{{baseUrl}}https://base.example", "false"],
    ]);
    fireEvent.keyDown(field(), { key: "ArrowUp" });
    expect(options()[1][1]).toBe("true");
    fireEvent.keyDown(field(), { key: "ArrowDown" });
    expect(options()[0][1]).toBe("true");
    fireEvent.keyDown(field(), { key: "ArrowDown" });
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(field().value).toBe("{{baseUrl}}");
    expect(options()).toEqual([]);
  });

  it("Tab takes the item in a text area too, replacing up to the closing braces; secrets show masked", () => {
    render(<Harness area initial="x {{t}} y" />);
    fireEvent.change(field(), { target: { value: "x {{to}} y", selectionStart: 6, selectionEnd: 6 } });
    expect(options()).toEqual([["{{token}}••••••", "true"]]);
    fireEvent.keyDown(field(), { key: "Tab" });
    expect(field().value).toBe("x {{token}} y");
  });

  it("Escape closes the list without reaching the page; a click in the field closes it", () => {
    const page = vi.fn();
    window.addEventListener("keydown", page);
    try {
      render(<Harness />);
      type("$ho");
      expect(options()).toEqual([["{{host}}h", "true"]]);
      fireEvent.keyDown(field(), { key: "Escape" });
      expect(options()).toEqual([]);
      expect(page).not.toHaveBeenCalled();
      type("$hos");
      fireEvent.mouseDown(field());
      expect(options()).toEqual([]);
    } finally {
      window.removeEventListener("keydown", page);
    }
  });

  it("closes 120 ms after the field loses the focus, not before", () => {
    vi.useFakeTimers();
    render(<Harness />);
    type("{{ho");
    fireEvent.blur(field());
    act(() => vi.advanceTimersByTime(100));
    expect(options()).toHaveLength(1);
    act(() => vi.advanceTimersByTime(25));
    expect(options()).toEqual([]);
  });

  it('in a GraphQL document "$" is the query\'s own; "{{" still completes', () => {
    render(<Harness area language="graphql" />);
    type("query($ho");
    expect(options()).toEqual([]);
    type("query($id: ID) { a(x: \"{{ho");
    expect(options()).toEqual([["{{host}}h", "true"]]);
  });

  it("a single-line field never takes a line break, with or without the list", () => {
    render(<Harness />);
    fireEvent.change(field(), { target: { value: "a\nb", selectionStart: 3, selectionEnd: 3 } });
    expect(field().value).toBe("ab");
  });
});
