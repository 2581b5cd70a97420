// Inheritance through a real scope chain built from stored collection and folder settings, and the
// time limit settled at the same step.
import { describe, expect, it } from "vitest";
import { defaultAuthFields, scopeChain, type AuthFields } from "../model";
import { applyAuthorization } from "./apply";
import { effectiveAuthorization } from "./effective";

const scope = (mode: string, auth: Partial<AuthFields> = {}, defaultTimeoutMs = 0) =>
  JSON.stringify({ auth: { mode, ...auth }, defaultTimeoutMs });

function chain(collection: string, ...folders: string[]) {
  const records = folders.map((settingsJson, i) => ({ id: `f${i}`, parentId: i === 0 ? "" : `f${i - 1}`, name: `F${i}`, settingsJson }));
  return scopeChain({ id: "c", name: "C", settingsJson: collection }, folders.length === 0 ? "" : `f${folders.length - 1}`, records);
}

const own: AuthFields = { ...defaultAuthFields("{{token}}"), basicUsername: "me", basicPassword: "mine" };
const basic = (user: string, password: string) => ({ basicUsername: user, basicPassword: password });
const request = { method: "GET", url: "http://127.0.0.1/", headers: [], body: new Uint8Array() };

async function sentHeaders(mode: string, scopes: ReturnType<typeof chain>) {
  const auth = effectiveAuthorization(own, mode, scopes, 0);
  return (await applyAuthorization(auth, request, { resolve: (t) => t })).headers;
}

describe("effectiveAuthorization", () => {
  it("an inheriting request under a Basic folder sends the folder's Basic header", async () => {
    const scopes = chain(scope("Bearer token", { bearerToken: "c" }), scope("Basic auth", basic("a", "b")));
    expect(await sentHeaders("Inherit auth", scopes)).toEqual([{ name: "Authorization", value: "Basic YTpi" }]);
  });

  it("a folder whose stored mode is unknown is the one taken, and adds nothing", async () => {
    const scopes = chain(scope("Basic auth", basic("a", "b")), scope("Kerberos", basic("k", "k")));
    const auth = effectiveAuthorization(own, "Inherit auth", scopes, 0);
    expect(auth.mode).toBe("Inherit auth");
    expect(auth.fields.basicUsername).toBe("k");
    expect(await sentHeaders("Inherit auth", scopes)).toEqual([]);
  });

  it("the nearest scope that does not inherit wins; inheriting folders are passed over", () => {
    const scopes = chain(scope("Basic auth", basic("c", "c")), scope("API key", { apiKeyName: "K" }), scope("Inherit auth", basic("x", "x")));
    expect(effectiveAuthorization(own, "Inherit auth", scopes, 0)).toMatchObject({ mode: "API key", fields: { apiKeyName: "K" } });
  });

  it.each([
    ["its own mode", "Basic auth", { mode: "Basic auth", fields: own }],
    ["an unknown mode of its own, counted as inheriting", "Kerberos", { mode: "Bearer token", fields: { bearerToken: "c" } }],
  ])("a request with %s", (_, mode, expected) => {
    const scopes = chain(scope("Bearer token", { bearerToken: "c" }));
    expect(effectiveAuthorization(own, mode, scopes, 0)).toMatchObject(expected);
  });

  it("with nothing to inherit keeps its own fields in Inherit auth", () => {
    expect(effectiveAuthorization(own, "Inherit auth", chain(scope("Inherit auth")), 0)).toMatchObject({ mode: "Inherit auth", fields: own });
    expect(effectiveAuthorization(own, "Inherit auth", [], 0).mode).toBe("Inherit auth");
  });

  it.each([
    [5000, [9000, 7000], 5000],
    [0, [9000, 7000], 7000],
    [0, [9000, 0], 9000],
    [-1, [0, 0], 30000],
    [0, [], 30000],
  ])("time limit: own %j, scope defaults %j give %j", (ownMs, [collectionMs, folderMs], expected) => {
    const scopes =
      folderMs === undefined ? [] : chain(scope("Inherit auth", {}, collectionMs), scope("Inherit auth", {}, folderMs));
    expect(effectiveAuthorization(own, "No auth", scopes, ownMs).timeoutMs).toBe(expected);
  });
});
