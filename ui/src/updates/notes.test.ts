// The compiled notes and the automatic what's-new decision: nothing on a first start, nothing
// for the seen version, the entries newer than the seen one, and only marking when switched off.
import { describe, expect, it } from "vitest";
import { releaseNotes, whatsNewDecision } from "./notes";

describe("release notes", () => {
  it("are the three entries, newest first, with the web app's address in 1.0.0", () => {
    expect(releaseNotes.map((n) => [n.version, n.date])).toEqual([
      ["1.0.1", "2026-12-12"],
      ["1.0.0", "2026-12-12"],
      ["0.1.0", "2026-09-09"],
    ]);
    expect(releaseNotes[0].highlights[0]).toBe(
      'The app version is shown under your avatar in the left rail; Settings → About has the version, build and "Copy version info".',
    );
    expect(releaseNotes[1].highlights[1]).toBe(
      "Desktop Agent: the web app at https://app.quelvar.example can send requests through this app to localhost and private networks.",
    );
    expect(releaseNotes.map((n) => n.highlights.length)).toEqual([3, 5, 3]);
  });
});

describe("whatsNewDecision", () => {
  const versions = (d: ReturnType<typeof whatsNewDecision>) => (d.kind === "show" ? d.entries.map((e) => e.version) : d.kind);
  // [what, seen, running, enabled, outcome]
  const rows: Array<[string, string | null, string, boolean, string | string[]]> = [
    ["first start ever", null, "1.0.1", true, "mark-seen"],
    ["the seen version again", "1.0.1", "1.0.1", true, "nothing"],
    ["after an update from 0.1.0", "0.1.0", "1.0.1", true, ["1.0.1", "1.0.0"]],
    ["after an update from 1.0.0", "1.0.0", "1.0.1", true, ["1.0.1"]],
    ["switched off", "0.1.0", "1.0.1", false, "mark-seen"],
    ["seen is newer than every note", "2.0.0", "1.0.1", true, "mark-seen"],
    ["an unreadable seen version counts as 0", "garbage", "1.0.1", true, ["1.0.1", "1.0.0", "0.1.0"]],
  ];
  it.each(rows)("%s", (_what, seen, running, enabled, outcome) => {
    expect(versions(whatsNewDecision(seen, running, enabled))).toEqual(outcome);
  });
});
