// The detection table: one minimal object per format, and objects that fit two shapes, whose
// format shows that the earlier rule wins.
import { describe, expect, it } from "vitest";
import { detectFormat } from "./detect";
import { unwrap } from "./shapes";

const thunderEnvironment = { environmentName: "Dev", variables: [] };
const thunderCollection = { clientName: "Thunder Client", collectionName: "C", requests: [] };
const thunderByColId = { collectionName: "C", requests: [{ colId: "1" }] };
const postmanEnvironment = { name: "Dev", values: [] };
const hoppscotchEnvironment = { v: 1, name: "Dev", variables: [{ key: "a", value: "1" }] };
const hoppscotchCollection = { v: 2, name: "C", folders: [], requests: [] };
const postmanCollection = { info: { schema: "https://schema.getpostman.com/json/collection/v2.1.0/collection.json" }, item: [] };
const insomniaV4 = { _type: "export", __export_format: 4, resources: [] };
const insomniaV5 = { type: "collection.insomnia.rest/5.0", collection: [] };
const har = { log: { entries: [] } };
const openapi = { openapi: "3.1.0", paths: {} };
const swagger = { swagger: "2.0", paths: {} };

describe("detectFormat", () => {
  it.each([
    ["Thunder Client environment", thunderEnvironment, "thunder-environment"],
    ["Thunder Client collection with the marker", thunderCollection, "thunder"],
    ["Thunder Client collection by colId", thunderByColId, "thunder"],
    ["Postman environment", postmanEnvironment, "postman-environment"],
    ["Postman environment with its scope", { ...postmanEnvironment, _postman_variable_scope: "environment" }, "postman-environment"],
    ["Hoppscotch environment", hoppscotchEnvironment, "hoppscotch-environment"],
    ["Hoppscotch environments as a list", [{ variables: [{ key: "a" }] }], "hoppscotch-environment"],
    ["Hoppscotch collection", hoppscotchCollection, "hoppscotch"],
    ["Hoppscotch collections as a list", [hoppscotchCollection, { ...hoppscotchCollection, name: "D" }], "hoppscotch"],
    ["Postman collection by schema host", postmanCollection, "postman"],
    ["Postman collection by the other schema host", { info: { schema: "https://schema.postman.com/collection/json/v2.1.0/draft-07/collection.json" }, item: [] }, "postman"],
    ["Postman collection by the word postman", { info: { schema: "urn:POSTMAN:v2.0" }, item: [] }, "postman"],
    ["Postman collection by _postman_id", { info: { _postman_id: "1" }, item: [] }, "postman"],
    ["Insomnia v4", insomniaV4, "insomnia"],
    ["Insomnia v5 collection", insomniaV5, "insomnia"],
    ["Insomnia v5 spec without collection", { type: "spec.insomnia.rest/5" }, "insomnia"],
    ["HAR", har, "har"],
    ["OpenAPI 3", openapi, "openapi"],
    ["Swagger 2", swagger, "openapi"],
    ["own format", { kind: "movrane.quelvar.collection" }, "quelvar"],
    ["any other object falls to the own format", { a: 1 }, "quelvar"],
  ])("%s", (_, value, format) => {
    expect(detectFormat(value)?.format).toBe(format);
  });

  it.each([
    ["a list of numbers", [1]],
    ["an empty list", []],
    ["text", "hello"],
    ["null", null],
  ])("nothing matches %s", (_, value) => {
    expect(detectFormat(value)).toBeUndefined();
  });

  it.each([
    // Each object fits the first format's rule and also a later one; the earlier rule must win.
    ["Thunder environment that is also a Postman environment", { environmentName: "E", name: "E", variables: [], values: [] }, "thunder-environment"],
    ["Thunder environment that is also a Hoppscotch environment", { environmentName: "E", name: "E", variables: [{ key: "a" }] }, "thunder-environment"],
    ["Thunder collection that is also a Hoppscotch collection", { clientName: "thunder client", name: "C", requests: [], folders: [] }, "thunder"],
    ["Postman environment that is also a Hoppscotch environment", { name: "E", values: [], variables: [{ key: "a" }] }, "postman-environment"],
    ["Hoppscotch collection that is also a Postman collection", { v: 1, name: "C", folders: [], requests: [], info: { schema: "postman" }, item: [] }, "hoppscotch"],
    ["Postman collection that is also a HAR", { ...postmanCollection, log: { entries: [] } }, "postman"],
    ["Insomnia export that is also OpenAPI", { ...insomniaV4, openapi: "3.0.0" }, "insomnia"],
    ["HAR that is also OpenAPI", { ...har, swagger: "2.0" }, "har"],
  ])("order: %s", (_, value, format) => {
    expect(detectFormat(value)?.format).toBe(format);
  });

  it.each([
    ["Thunder environment with requests and no marker", { environmentName: "E", variables: [], requests: [] }, "quelvar"],
    ["Thunder collection whose request lacks colId", { collectionName: "C", requests: [{ colId: "1" }, {}] }, "quelvar"],
    ["Postman environment of another scope", { name: "G", values: [], _postman_variable_scope: "globals" }, "quelvar"],
    ["Hoppscotch environment variable without a text key", { v: 1, variables: [{ key: 1 }] }, "quelvar"],
    ["Hoppscotch environment without v, name or id", { variables: [] }, "quelvar"],
    ["Hoppscotch collection with a kind", { ...hoppscotchCollection, kind: "x" }, "quelvar"],
    ["Postman collection without item list", { info: { schema: "postman" } }, "quelvar"],
    ["Postman info from elsewhere", { info: { schema: "https://json-schema.org/draft-07" }, item: [] }, "quelvar"],
    ["Insomnia of another export format", { ...insomniaV4, __export_format: 3 }, "quelvar"],
    ["Insomnia v5 look-alike type", { type: "collection.insomnia.rest/4.0" }, "quelvar"],
    ["Insomnia v5 with a collection object", { type: "collection.insomnia.rest/5.0", collection: {} }, "quelvar"],
    ["OpenAPI 2", { openapi: "2.0" }, "quelvar"],
  ])("near misses fall through: %s", (_, value, format) => {
    expect(detectFormat(value)?.format).toBe(format);
  });
});

describe("unwrap", () => {
  it("takes the Postman collection or environment out of a one-key wrapper, nothing else", () => {
    expect(unwrap({ collection: postmanCollection })).toBe(postmanCollection);
    expect(unwrap({ environment: postmanEnvironment })).toBe(postmanEnvironment);
    const twoKeys = { collection: postmanCollection, other: 1 };
    expect(unwrap(twoKeys)).toBe(twoKeys);
    const notPostman = { collection: { name: "own" } };
    expect(unwrap(notPostman)).toBe(notPostman);
    const swapped = { environment: postmanCollection };
    expect(unwrap(swapped)).toBe(swapped);
  });
});
