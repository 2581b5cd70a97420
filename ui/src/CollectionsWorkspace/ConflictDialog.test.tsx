// The conflict dialog in jsdom: its texts, value display, "Choose n more" until every field has a
// side, and the three answers.
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { ConflictDialog, dialogValue } from "./ConflictDialog";
import { request } from "./fixtures/records";
import type { PendingConflict } from "./store";

afterEach(cleanup);

describe("dialogValue", () => {
  it.each([
    [undefined, "(removed)"],
    ["", "(empty)"],
    ["text", "text"],
    [{ a: 1 }, '{\n  "a": 1\n}'],
    ["x".repeat(601), `${"x".repeat(600)}…`],
    ["x".repeat(600), "x".repeat(600)],
  ])("%#", (value, text) => {
    expect(dialogValue(value)).toBe(text);
  });
});

const conflict = (key: string, field: string, ours: unknown, theirs: unknown) => ({
  key, entity: "request" as const, id: "R1", name: "Get user", type: "field" as const, field, ours, theirs,
});

function renderDialog(conflicts: PendingConflict["conflicts"]) {
  const answers = { reload: vi.fn(), mine: vi.fn(), merged: vi.fn() };
  const pending: PendingConflict = {
    base: request("R1", "c"),
    mine: request("R1", "c"),
    theirs: request("R1", "c", "", { updatedByName: "Bea", version: 3n }),
    conflicts,
    resolutions: {},
  };
  render(
    <ConflictDialog
      pending={pending}
      requestName="Get user"
      canWrite
      onReload={answers.reload}
      onKeepMine={answers.mine}
      onSaveMerged={answers.merged}
      onClose={() => {}}
    />,
  );
  return answers;
}

describe("ConflictDialog", () => {
  it("lists one field with Yours and Bea, and saves once a side is picked", () => {
    const answers = renderDialog([conflict('request:R1:["url"]', "url", "/mine", "/theirs")]);
    expect(screen.getByRole("dialog", { name: "Changed elsewhere" })).toBeTruthy();
    expect(screen.getByText("Bea changed “Get user” at the same time")).toBeTruthy();
    expect(screen.getByText("Everything else was merged. Choose a version for this field, then save.")).toBeTruthy();
    const field = screen.getByRole("group", { name: "URL" });
    expect([...field.querySelectorAll("pre")].map((p) => p.textContent)).toEqual(["/mine", "/theirs"]);
    const save = screen.getByRole("button", { name: "Choose 1 more" }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.click(screen.getByRole("radio", { name: "Bea" }));
    const ready = screen.getByRole("button", { name: "Save merged" }) as HTMLButtonElement;
    expect(ready.disabled).toBe(false);
    fireEvent.click(ready);
    expect(answers.merged).toHaveBeenCalledWith({ 'request:R1:["url"]': "theirs" });
  });

  it("counts the fields left, and offers reload and keep-all-mine at once", () => {
    const answers = renderDialog([
      conflict('request:R1:["url"]', "url", "/a", "/b"),
      conflict('request:R1:["settings","http","headers","h1","value"]', "settings.http.headers.h1.value", "x", undefined),
    ]);
    expect(screen.getByText("Everything else was merged. Choose a version for these 2 fields, then save.")).toBeTruthy();
    expect(screen.getByRole("group", { name: "HTTP settings" }).textContent).toContain("(removed)");
    fireEvent.click(screen.getAllByRole("radio", { name: "Yours" })[0]);
    expect(screen.getByRole("button", { name: "Choose 1 more" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Reload theirs" }));
    fireEvent.click(screen.getByRole("button", { name: "Keep all mine" }));
    expect([answers.reload.mock.calls.length, answers.mine.mock.calls.length, answers.merged.mock.calls.length]).toEqual([1, 1, 0]);
  });
});
