// What History says about each revision, and the comparison of a version with the current record.
import { describe, expect, it } from "vitest";
import { create } from "@bufbuild/protobuf";
import { RequestRevisionSchema } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { request } from "./fixtures/records";
import { compareVersions, revisionSummary } from "./history";

const revision = (fields: Parameters<typeof create<typeof RequestRevisionSchema>>[1]) => create(RequestRevisionSchema, fields);

describe("revisionSummary", () => {
  it.each([
    [{ version: 5n, client: "trash" }, "Restored from Trash"],
    [{ version: 4n, client: "web", restoredFrom: 1n, changedFields: ["url"] }, "Restored version 1"],
    [{ version: 3n, changedFields: ["url"] }, "Changed URL"],
    [{ version: 3n, changedFields: ["docs_markdown", "sort_order", "settings.http", "settings.scripts"] }, "Changed Docs, Position, HTTP settings, Scripts"],
    [{ version: 3n, changedFields: ["name", "method", "url", "settings.auth", "location", "body"] }, "Changed Name, Method, URL, Authorization and 2 more"],
    [{ version: 3n, changedFields: ["settings.http", "settings.grpc", "settings.http"] }, "Changed HTTP settings, gRPC settings"],
    [{ version: 1n }, "Created"],
    [{ version: 2n }, "Saved"],
  ] as Array<[Parameters<typeof revision>[0], string]>)("%#", (fields, text) => {
    expect(revisionSummary(revision(fields))).toBe(text);
  });
});

describe("compareVersions", () => {
  it("lists the fields that differ, then each settings section as JSON", () => {
    const then = request("r", "c", "", { name: "A", url: "/1", settingsJson: '{"http":{"timeoutMs":1},"scripts":{"x":1}}' });
    const now = request("r", "c", "", { name: "A", url: "/2", body: "b", settingsJson: '{"http":{"timeoutMs":2},"scripts":{"x":1}}' });
    expect(compareVersions(then, now)).toEqual([
      { label: "URL", then: "/1", now: "/2" },
      { label: "Body", then: "", now: "b" },
      { label: "HTTP settings", then: '{\n  "timeoutMs": 1\n}', now: '{\n  "timeoutMs": 2\n}' },
    ]);
    expect(compareVersions(now, now)).toEqual([]);
  });
});
