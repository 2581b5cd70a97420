import { describe, expect, it, vi } from "vitest";
import { create } from "@bufbuild/protobuf";
import { RequestSchema, RequestProtocol } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import {
  applyDraftPatch,
  displayName,
  draftFromRequest,
  isUnchanged,
  newDraft,
  newEventStreamDraft,
  newSoapDraft,
  protocolChoicePatch,
} from "./drafts";
import { freshId } from "./ids";
import { readRequestSettings } from "./settings";
import { soapEnvelope } from "./soap";

describe("identifiers", () => {
  it("are v4 UUIDs, with the time fallback where the platform has none", () => {
    expect(freshId()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    vi.stubGlobal("crypto", {});
    try {
      expect(freshId()).toMatch(/^\d{13}-[0-9a-f]+$/);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe("displayName", () => {
  it.each([
    ["REST call", "HTTP call"],
    ["  Get REST  ", "Get HTTP"],
    ["RESTful REST", "RESTful HTTP"],
    ["rest", "rest"],
    ["", "Untitled request"],
    ["   ", "Untitled request"],
  ])("%j shows as %j", (name, shown) => {
    expect(displayName(name)).toBe(shown);
  });
});

describe("new drafts", () => {
  it.each([
    ["HTTP", "GET"],
    ["GraphQL", "POST"],
    ["gRPC", ""],
    ["MCP", ""],
  ] as const)("a %s draft has method %j and default settings", (label, method) => {
    const draft = newDraft(label);
    expect(draft).toMatchObject({ name: "Untitled request", protocol: label, method, url: "", body: "", docsMarkdown: "" });
    expect(draft.id).toMatch(/^draft:/);
    expect(readRequestSettings(draft.settingsJson).http.headers).toMatchObject([{ key: "Content-Type" }]);
  });

  it("makes SOAP drafts with the envelope, XML body and no Content-Type row", () => {
    for (const draft of [newDraft("SOAP"), newSoapDraft()]) {
      const settings = readRequestSettings(draft.settingsJson);
      expect(draft).toMatchObject({ protocol: "SOAP", method: "POST", body: soapEnvelope("1.1") });
      expect(settings.soap).toEqual({ version: "1.1", action: "", wsdlUrl: "", operation: "" });
      expect(settings.http).toMatchObject({ bodyMode: "raw", rawFormat: "XML", headers: [] });
    }
  });

  it("makes event-stream drafts with exactly the two stream headers", () => {
    const draft = newEventStreamDraft();
    expect(draft).toMatchObject({ protocol: "HTTP", method: "GET" });
    expect(readRequestSettings(draft.settingsJson).http.headers.map((r) => [r.key, r.value])).toEqual([
      ["Accept", "text/event-stream"],
      ["Cache-Control", "no-cache"],
    ]);
  });
});

describe("drafts of stored requests", () => {
  const stored = create(RequestSchema, {
    id: "r1",
    name: "Users",
    protocol: RequestProtocol.GRAPHQL,
    method: "",
    url: "https://api.test/graphql",
    body: "{ users { id } }",
    settingsJson: "",
    version: 3n,
  });

  it("takes the label, the default method and {} for empty stored fields", () => {
    expect(draftFromRequest(stored)).toEqual({
      id: "r1",
      name: "Users",
      protocol: "GraphQL",
      method: "POST",
      url: "https://api.test/graphql",
      body: "{ users { id } }",
      docsMarkdown: "",
      settingsJson: "{}",
    });
    expect(draftFromRequest({ ...stored, protocol: RequestProtocol.UNSPECIFIED, method: "PUT" })).toMatchObject({
      protocol: "HTTP",
      method: "PUT",
    });
  });

  it("counts a freshly opened request as unchanged and any edit as a change", () => {
    const draft = draftFromRequest(stored);
    expect(isUnchanged(draft, stored)).toBe(true);
    for (const patch of [{ name: "x" }, { url: "x" }, { body: "x" }, { docsMarkdown: "x" }, { method: "GET" }, { protocol: "HTTP" as const }]) {
      expect(isUnchanged({ ...draft, ...patch }, stored)).toBe(false);
    }
    expect(isUnchanged({ ...draft, settingsJson: "{ }" }, stored)).toBe(false);
  });
});

describe("applyDraftPatch", () => {
  it("keeps each protocol's body across switches", () => {
    let draft = applyDraftPatch(newDraft("HTTP"), { body: "a" });
    draft = applyDraftPatch(draft, { protocol: "GraphQL" });
    expect(draft.body).toBe("");
    draft = applyDraftPatch(draft, { body: "q" });
    draft = applyDraftPatch(draft, { protocol: "HTTP" });
    expect(draft.body).toBe("a");
    draft = applyDraftPatch(draft, { protocol: "GraphQL" });
    expect(draft.body).toBe("q");
    expect(readRequestSettings(draft.settingsJson).editorBodies).toEqual({ HTTP: "a", GraphQL: "q" });
  });

  it("takes the patch's settings text, and a body given with a switch", () => {
    const draft = newDraft("HTTP");
    const settingsJson = JSON.stringify({ http: { bodyMode: "none" } });
    const patched = applyDraftPatch(draft, { settingsJson, protocol: "SOAP", body: "<x/>", name: "n" });
    const settings = readRequestSettings(patched.settingsJson);
    expect(patched).toMatchObject({ protocol: "SOAP", body: "<x/>", name: "n", id: draft.id });
    expect(settings.http.bodyMode).toBe("none");
    expect(settings.editorBodies).toEqual({ HTTP: "", SOAP: "<x/>" });
  });

  it("leaves a body that is not patched and not switched alone", () => {
    const draft = { ...newDraft("HTTP"), body: "typed" };
    const patched = applyDraftPatch(draft, { url: "http://x" });
    expect(patched.body).toBe("typed");
    expect(readRequestSettings(patched.settingsJson).editorBodies).toEqual({});
  });

  it("gives the selector's patch: default method, and an envelope for a blank SOAP body", () => {
    const draft = applyDraftPatch(newDraft("HTTP"), { body: "{}" });
    expect(protocolChoicePatch(draft, "gRPC")).toEqual({ protocol: "gRPC", method: "" });
    expect(protocolChoicePatch(draft, "SOAP")).toEqual({ protocol: "SOAP", method: "POST", body: soapEnvelope("1.1") });
    const soap = applyDraftPatch(draft, { protocol: "SOAP", body: "<mine/>" });
    const back = applyDraftPatch(soap, { protocol: "HTTP" });
    expect(protocolChoicePatch(back, "SOAP")).toEqual({ protocol: "SOAP", method: "POST" });
  });
});
