// The AI Design Lab's script rules and the local proposal.
import { describe, expect, it } from "vitest";
import { appendLine, availableSources, createOperation, defaultLabDraft, snippetLine, withSource } from "./designLab";

describe("the script's source line", () => {
  it.each([
    ['source("current_print")\nadd_rib()', "gcode_preview", 'source("gcode_preview")\nadd_rib()'],
    ['source("loaded_model")', "current_print", 'source("current_print")'],
    ["add_rib()", "loaded_model", 'source("loaded_model")\nadd_rib()'],
    ["", "gcode_preview", 'source("gcode_preview")'],
    ['# source("x")\nadd_rib()', "current_print", 'source("current_print")\n# source("x")\nadd_rib()'],
  ] as const)("%j with %s", (script, source, result) => expect(withSource(script, source)).toBe(result));

  it("appends snippets on lines of their own", () => {
    const line = snippetLine("strengthen_face", "problem_zone", "strength");
    expect(line).toBe('strengthen_face(region="problem_zone", goal="strength", wall_loops=2)');
    expect(appendLine('source("current_print")', line)).toBe(`source("current_print")\n${line}`);
    expect(appendLine('source("current_print")\n', "add_rib()")).toBe('source("current_print")\nadd_rib()');
    expect(appendLine("", "add_rib()")).toBe("add_rib()");
    for (const snippet of ["add_rib", "lighten_zone", "support_cleanup"] as const) {
      expect(snippetLine(snippet, "whole_model", "weight").startsWith(`${snippet}(region="whole_model"`)).toBe(true);
    }
  });
});

describe("createOperation", () => {
  const now = new Date("2026-01-02T10:00:00Z");
  it("needs a printer and a source that printer has", () => {
    const draft = defaultLabDraft();
    expect(createOperation(draft, null, ["current_print"], now)).toEqual({ ok: false, message: "Select a printer before creating an AI operation." });
    expect(createOperation(draft, "p1", [], now)).toEqual({ ok: false, message: "The chosen source is not available for this printer." });
    const done = createOperation(draft, "p1", ["current_print"], now);
    expect(done).toEqual({ ok: true, operation: { ...draft, printerId: "p1", createdAt: "2026-01-02T10:00:00.000Z" } });
  });

  it("offers the current print while there is an active file, with the previews' sources, in their order", () => {
    expect(availableSources("", [])).toEqual([]);
    expect(availableSources("cube.gcode", [])).toEqual(["current_print"]);
    expect(availableSources("", ["loaded_model", "gcode_preview"])).toEqual(["gcode_preview", "loaded_model"]);
  });
});
