// Comment rules: threads with their replies in order, open threads, the posting checks at the
// 5000-character limit, and the version note.
import { create } from "@bufbuild/protobuf";
import { describe, expect, it } from "vitest";
import { RequestCommentSchema } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { commentProblem, openThreadCount, threadsOf, versionNote } from "./comments";

const comment = (id: string, parentId: string, createdAt: string, resolvedAt = "") => create(RequestCommentSchema, { id, parentId, createdAt, resolvedAt, requestVersion: 3n });

describe("threads", () => {
  const list = [
    comment("r2", "c1", "2026-01-01T10:05:00Z"),
    comment("c2", "", "2026-01-01T11:00:00Z", "2026-01-02T00:00:00Z"),
    comment("c1", "", "2026-01-01T10:00:00Z"),
    comment("r1", "c1", "2026-01-01T10:01:00Z"),
  ];

  it("are the comments without parent, oldest first, each with its replies in order", () => {
    expect(threadsOf(list).map((t) => [t.root.id, t.replies.map((r) => r.id), t.resolved])).toEqual([
      ["c1", ["r1", "r2"], false],
      ["c2", [], true],
    ]);
  });

  it("count as open until their first comment is resolved", () => {
    expect(openThreadCount(list)).toBe(1);
    expect(openThreadCount([])).toBe(0);
  });
});

describe("posting", () => {
  it.each([
    ["", "Write something first."],
    [" \n\t ", "Write something first."],
    ["x".repeat(5000), null],
    ["x".repeat(5001), "A comment can be up to 5000 characters."],
    ["😀".repeat(5000), null],
    ["ok", null],
  ])("%#", (body, problem) => {
    expect(commentProblem(body)).toBe(problem);
  });

  it("notes the version a comment was written on", () => {
    expect(versionNote(comment("a", "", ""), 3n)).toBe("on the current version");
    expect(versionNote(comment("a", "", ""), 4n)).toBe("on version 3");
  });
});
