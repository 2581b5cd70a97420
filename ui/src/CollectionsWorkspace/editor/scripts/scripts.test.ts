// The Scripts tab's rules as tables: phases per protocol and where each is stored, completion
// (when it opens, what matches, in which order), the undo history, the wand and the highlighter.
import { describe, expect, it } from "vitest";
import { defaultRequestSettings, readRequestSettings, writeRequestSettings, type ProtocolLabel } from "../../../requests/model";
import { completionItems, phaseSnippets, uniqueLabels, type CompletionItem } from "./catalogue";
import { applyCompletion, insideReference, matchCompletions, typedName } from "./completion";
import { tokenize } from "./highlight";
import { current, freshHistory, historyLimit, recordEdit, redo, undo } from "./history";
import { phaseDescription, phaseExample, readPhaseScripts, scriptPhases, writePhaseScripts } from "./phases";
import { installRequired, requiredPackages } from "./wand";

describe("phases", () => {
  it.each<[ProtocolLabel, string[], string[], string]>([
    ["HTTP", ["Pre-request", "Post-response"], ["preRequest", "postResponse"], "http.scripts.preRequest|http.scripts.postResponse"],
    ["SOAP", ["Pre-request", "Post-response"], ["preRequest", "postResponse"], "http.scripts.preRequest|http.scripts.postResponse"],
    ["MCP", ["Pre-request", "Post-response"], ["preRequest", "postResponse"], "http.scripts.preRequest|http.scripts.postResponse"],
    ["GraphQL", ["Before query", "After response"], ["preRequest", "postResponse"], "graphql.scripts.beforeQuery|graphql.scripts.afterResponse"],
    ["gRPC", ["Before invoke", "On message", "After response"], ["beforeInvoke", "onMessage", "afterResponse"], "grpc.scripts.beforeInvoke|grpc.scripts.onMessage|grpc.scripts.afterResponse"],
    ["WebSocket", ["Before connect", "On message"], ["preRequest", "postResponse"], "websocket.scripts.beforeConnect|websocket.scripts.onMessage"],
    ["Kafka", ["Before produce", "After delivery"], ["preRequest", "postResponse"], "kafka.scripts.beforeProduce|kafka.scripts.afterDelivery"],
    ["MQTT", ["Before publish", "After message"], ["preRequest", "postResponse"], "mqtt.scripts.beforePublish|mqtt.scripts.afterMessage"],
    ["RabbitMQ", ["Before publish", "After message"], ["preRequest", "postResponse"], "rabbitmq.scripts.beforePublish|rabbitmq.scripts.afterMessage"],
    ["NATS", ["Before publish", "After message"], ["preRequest", "postResponse"], "nats.scripts.beforePublish|nats.scripts.afterMessage"],
  ])("%s: labels, values and the fields they are stored in", (protocol, labels, values, fields) => {
    const phases = scriptPhases(protocol);
    expect(phases.map((p) => p.label)).toEqual(labels);
    expect(phases.map((p) => p.value)).toEqual(values);
    // Write a distinct text per phase, store and read the settings, and find each text at its field.
    const texts = Object.fromEntries(values.map((v) => [v, `// ${v}`]));
    const stored = JSON.parse(writeRequestSettings(writePhaseScripts(protocol, defaultRequestSettings(), texts))) as Record<string, Record<string, Record<string, string>>>;
    fields.split("|").forEach((path, i) => {
      const [section, , field] = path.split(".");
      expect(stored[section].scripts[field]).toBe(`// ${values[i]}`);
    });
    expect(readPhaseScripts(protocol, readRequestSettings(JSON.stringify(stored)))).toEqual(texts);
  });

  it("writing one protocol's phases leaves the other protocols' scripts alone", () => {
    const settings = writePhaseScripts("HTTP", defaultRequestSettings(), { preRequest: "a" });
    const both = writePhaseScripts("WebSocket", settings, { postResponse: "b" });
    expect(both.http.scripts.preRequest).toBe("a");
    expect(both.websocket.scripts.onMessage).toBe("b");
    expect(both.websocket.scripts.beforeConnect).toBe("");
  });

  it.each<[ProtocolLabel, string, string]>([
    ["HTTP", "postResponse", "Runs after response and can assert status or store values."],
    ["WebSocket", "postResponse", "Runs after each WebSocket message is received and can inspect cm.response.text()."],
    ["gRPC", "onMessage", "Runs after before-invoke and can transform the outgoing message JSON."],
    ["HTTP", "onMessage", "Runs as part of the request lifecycle."],
    ["gRPC", "preRequest", "Runs as part of the request lifecycle."],
    ["Kafka", "whenever", "Runs as part of the request lifecycle."],
  ])("%s %s is described as %j", (protocol, value, text) => {
    expect(phaseDescription(protocol, value)).toBe(text);
  });

  it.each([
    ["preRequest", ['cm.environment.set("requestId", crypto.randomUUID());', 'console.log("Preparing Get user");']],
    [
      "beforeInvoke",
      [
        'const uuid = cm.require("uuid");',
        'rm.environment.set("requestId", uuid.v4());',
        'rm.request.headers.set("x-request-id", cm.environment.get("requestId"));',
        'console.log("Preparing Get user");',
      ],
    ],
    [
      "onMessage",
      [
        'const message = JSON.parse(cm.request.body.raw || "{}");',
        'message.request_id = cm.environment.get("requestId");',
        "rm.request.body.raw = JSON.stringify(message, null, 2);",
      ],
    ],
    ["postResponse", ['cm.test("Status code is successful", () => {', "  cm.expect(cm.response.code).to.be.within(200, 299);", "});"]],
    ["afterResponse", ['cm.test("Status code is successful", () => {', "  cm.expect(cm.response.code).to.be.within(200, 299);", "});"]],
  ])("the example of %s", (phase, lines) => {
    expect(phaseExample(phase, "Get user").split("\n")).toEqual(lines);
  });
});

const labels = (items: readonly CompletionItem[]) => items.map((i) => i.label);

describe("when completion opens", () => {
  it.each<[string, string | null]>([
    ["cm.env", "cm.env"],
    ["const x = cm.env", "cm.env"],
    ["c", null],
    ["cm", "cm"],
    ["x.", "x."],
    ["$r", "$r"],
    ["_a.b", "_a.b"],
    ["9ab", null],
    ["cm.env ", null],
    ["(JSON.pa", "JSON.pa"],
    ['"{{cm.env', null],
    ["{{ cm.env", "cm.env"],
    ["{{a}} cm.env", "cm.env"],
    ["{{base}}/{{cm", null],
    ["", null],
  ])("after %j", (text, typed) => {
    expect(typedName(text, text.length)).toBe(typed);
  });

  it("reads the name that ends at the caret, not at the end of the text", () => {
    const text = "cm.env\nconsole";
    expect(typedName(text, 6)).toBe("cm.env");
  });

  it.each<[string, number, boolean]>([
    ["{{abc", 5, true],
    ["{{abc}}", 5, true],
    ["{{abc}}", 7, false],
    ["{{a b", 5, false],
    ["x {{", 4, true],
    ["no reference", 5, false],
  ])("inside a reference: %j at %i", (text, caret, inside) => {
    expect(insideReference(text, caret)).toBe(inside);
  });
});

describe("which items match, in which order", () => {
  const http = completionItems("HTTP", "preRequest");

  it("cm.env lists the environment's three calls first, and Enter's text is the call", () => {
    const found = matchCompletions(http, "cm.env");
    expect(labels(found).slice(0, 3)).toEqual(["cm.environment.get", "cm.environment.set", "cm.environment.unset"]);
    const applied = applyCompletion("x = cm.env;", 10, "cm.env", found[0]);
    expect(applied).toEqual({ text: 'x = cm.environment.get("");', caret: 26 });
  });

  it("matches by a part that starts with the typed text's last part", () => {
    // "re.hea": no label contains it, but "headers" starts with "hea".
    expect(labels(matchCompletions(http, "re.hea"))).toEqual([
      "cm.request.headers.delete",
      "cm.request.headers.get",
      "cm.request.headers.set",
      "cm.response.headers.get",
    ]);
  });

  it("puts labels that start with the typed text first, then code-unit order, and caps at nine", () => {
    const items = ["b.json", "JSON.x", "a.json", "json.b", "json.a"].map((label) => ({ label, insert: label, detail: "" }));
    expect(labels(matchCompletions(items, "json"))).toEqual(["JSON.x", "json.a", "json.b", "a.json", "b.json"]);
    expect(matchCompletions(http, "cm")).toHaveLength(9);
    expect(labels(matchCompletions(http, "cm"))[0]).toBe("cm.collectionVariables.get");
  });

  it("ignores case in the typed text", () => {
    expect(labels(matchCompletions(http, "cm.collectionV"))).toEqual(["cm.collectionVariables.get", "cm.collectionVariables.set"]);
  });

  it.each<[ProtocolLabel, string, string[]]>([
    ["HTTP", "cm.request.url", ["cm.request.url.getPath", "cm.request.url.query.get", "cm.request.url.query.set", "cm.request.url.toString"]],
    ["SOAP", "cm.request.url", []],
    ["MCP", "cm.request.method", []],
    ["gRPC", "cm.grpc.me", ["cm.grpc.message.read", "cm.grpc.message.write", "cm.grpc.metadata.get", "cm.grpc.metadata.set", "cm.grpc.method", "cm.grpc.response.message"]],
    ["GraphQL", "cm.graphql.var", ["cm.graphql.variables", "cm.graphql.variables.set"]],
    ["WebSocket", "cm.graphql", []],
  ])("%s's own items for %j", (protocol, typed, expected) => {
    expect(labels(matchCompletions(completionItems(protocol, "preRequest"), typed))).toEqual(expected);
  });

  it.each<[ProtocolLabel, string, string[]]>([
    ["HTTP", "preRequest", ["snippet.request-id", "snippet.set-json-header"]],
    ["HTTP", "postResponse", ["snippet.assert-status-200", "snippet.log-response", "snippet.save-token"]],
    ["gRPC", "beforeInvoke", ["snippet.grpc-request-id"]],
    ["gRPC", "onMessage", ["snippet.grpc-message-shape"]],
    ["gRPC", "afterResponse", []],
  ])("%s %s offers its phase's snippets", (protocol, phase, expected) => {
    const found = matchCompletions(completionItems(protocol, phase), "snippet.");
    expect(labels(found)).toEqual(expected);
    for (const entry of found) expect(entry.insert).toBe(phaseSnippets(phase).find((s) => `snippet.${s.id}` === entry.label)?.code);
  });

  it("keeps the first item of a label and drops later ones", () => {
    const a = { label: "cm.x", insert: "first", detail: "" };
    const b = { label: "cm.y", insert: "y", detail: "" };
    expect(uniqueLabels([a, b, { ...a, insert: "second" }])).toEqual([a, b]);
    const all = labels(completionItems("GraphQL", "postResponse"));
    expect(new Set(all).size).toBe(all.length);
  });

  it("the test block is indented by two spaces", () => {
    const test = completionItems("HTTP", "preRequest").find((i) => i.label === "cm.test");
    expect(test?.insert).toBe('cm.test("name", () => {\n  cm.expect(true).to.equal(true);\n});');
  });
});

describe("undo history", () => {
  const edits = (texts: string[]) => texts.reduce(recordEdit, freshHistory(""));

  it("undoes twice and redoes once to the second edit", () => {
    const h = redo(undo(undo(edits(["a", "ab", "abc"]))));
    expect(current(h)).toBe("ab");
  });

  it("an edit after an undo drops the states ahead", () => {
    const h = recordEdit(undo(edits(["a", "ab", "abc"])), "abX");
    expect(h.states).toEqual(["", "a", "ab", "abX"]);
    expect(current(redo(h))).toBe("abX");
  });

  it("holds at most 100 states, the current text included", () => {
    const h = edits(Array.from({ length: 150 }, (_, i) => `v${i + 1}`));
    expect(h.states).toHaveLength(historyLimit);
    expect(current(h)).toBe("v150");
    let back = h;
    for (let i = 0; i < 200; i++) back = undo(back);
    expect(current(back)).toBe("v51");
  });

  it("stops at either end and ignores an edit that changes nothing", () => {
    const h = edits(["a"]);
    expect(current(undo(undo(h)))).toBe("");
    expect(current(redo(redo(h)))).toBe("a");
    expect(recordEdit(h, "a")).toBe(h);
  });
});

describe("the wand", () => {
  it.each<[string, string[]]>([
    ['const _ = require("lodash");', ["lodash"]],
    ["const u = cm.require('uuid');", ["uuid"]],
    ['pm.require("moment"); rm.require("crypto-js")', ["moment", "crypto-js"]],
    ['cm . require ( "uuid" )', ["uuid"]],
    ['require("uuid"); cm.require("uuid")', ["uuid"]],
    ["require(name)", []],
    ["xm.require(\"uuid\"); myrequire('moment')", []],
    ["require(\"a')", []],
    ["require(`uuid`)", []],
  ])("%j requires %j", (script, names) => {
    expect(requiredPackages(script)).toEqual(names);
  });

  it("adds offered packages once and reports the others", () => {
    const result = installRequired('const _ = require("lodash");\nconst u = cm.require("uuid");\nrequire("moment")', ["moment"]);
    expect(result).toEqual({ packages: ["moment", "uuid"], notOffered: ["lodash"] });
  });
});

describe("highlighting", () => {
  const kinds = (source: string) => tokenize(source).map((t) => [t.kind, t.text]);

  it("gives each token its class and keeps the text whole", () => {
    const source = 'const x = cm.response.json(); // done\nlet n = 4.5e2 + \'a\' + `b\n c`;\nif (x) throw new Error("y")';
    const tokens = tokenize(source);
    expect(tokens.map((t) => t.text).join("")).toBe(source);
    expect(kinds(source)).toEqual([
      ["keyword", "const"], ["text", " x "], ["operator", "="], ["text", " "], ["global", "cm"], ["operator", "."],
      ["text", "response"], ["operator", "."], ["call", "json"], ["operator", "();"], ["text", " "], ["comment", "// done"],
      ["text", "\n"], ["keyword", "let"], ["text", " n "], ["operator", "="], ["text", " "], ["number", "4.5e2"], ["text", " "],
      ["operator", "+"], ["text", " "], ["string", "'a'"], ["text", " "], ["operator", "+"], ["text", " "], ["string", "`b\n c`"],
      ["operator", ";"], ["text", "\n"], ["keyword", "if"], ["text", " "], ["operator", "("], ["text", "x"], ["operator", ")"],
      ["text", " "], ["keyword", "throw"], ["text", " "], ["keyword", "new"], ["text", " "], ["call", "Error"], ["operator", "("],
      ["string", '"y"'], ["operator", ")"],
    ]);
  });

  it.each<[string, [string, string][]]>([
    ["x=//c", [["text", "x"], ["operator", "="], ["comment", "//c"]]],
    ['"open\nnext', [["string", '"open'], ["text", "\nnext"]]],
    ['"a\\"b"', [["string", '"a\\"b"']]],
    ["a / b", [["text", "a "], ["operator", "/"], ["text", " b"]]],
    ["x1 1x 2", [["text", "x1 1x "], ["number", "2"]]],
    ["é ✓ \\", [["text", "é ✓ \\"]]],
    ['"<img src=x onerror=alert(1)>"', [["string", '"<img src=x onerror=alert(1)>"']]],
  ])("%j", (source, expected) => {
    expect(kinds(source)).toEqual(expected);
  });
});
