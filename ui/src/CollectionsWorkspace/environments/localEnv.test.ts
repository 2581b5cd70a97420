// Local ".env" names mapped onto the selected environment: the prefixes of the group and the
// environment, the order in which they override each other, and the page-memory store.
import { describe, expect, it } from "vitest";
import { clearLocalEnv, envPrefix, loadLocalEnv, mapLocalVariables, useLocalEnv } from "./localEnv";

describe("envPrefix", () => {
  it.each([
    ["MyTeam", "MY_TEAM"],
    ["Payments", "PAYMENTS"],
    ["staging", "STAGING"],
    ["payments-api v2", "PAYMENTS_API_V2"],
    ["  --Local dev--  ", "LOCAL_DEV"],
    ["APIGateway", "API_GATEWAY"],
    ["", ""],
  ])("%j gives %j", (name, prefix) => expect(envPrefix(name)).toBe(prefix));
});

describe("mapLocalVariables", () => {
  it("the longer group and environment prefix wins over the environment's alone", () => {
    const mapped = mapLocalVariables({ STAGING_API_KEY: "s1", PAYMENTS_STAGING_API_KEY: "s2" }, "Payments", "Staging");
    expect(mapped.api_key).toBe("s2");
    expect(mapped.STAGING_API_KEY).toBe("s1");
    expect(mapped.PAYMENTS_STAGING_API_KEY).toBe("s2");
  });

  it.each([
    ["group alone", { PAYMENTS_HOST: "g" }, "g"],
    ["environment beats group", { PAYMENTS_HOST: "g", STAGING_HOST: "e" }, "e"],
    ["group_environment beats environment", { STAGING_HOST: "e", PAYMENTS_STAGING_HOST: "ge" }, "ge"],
    ["group__environment beats them all", { PAYMENTS_STAGING_HOST: "ge", PAYMENTS__STAGING_HOST: "gde", STAGING_HOST: "e" }, "gde"],
    ["a mapped name beats the same plain name", { host: "plain", STAGING_HOST: "e" }, "e"],
    ["a lower-case name matches the prefix too", { staging_host: "lower" }, "lower"],
  ])("%s", (_, values, host) => expect(mapLocalVariables(values, "Payments", "Staging").host).toBe(host));

  it("without an environment only the own names apply; a bare prefix maps to nothing", () => {
    expect({ ...mapLocalVariables({ STAGING_HOST: "e" }, "", "") }).toEqual({ STAGING_HOST: "e" });
    expect({ ...mapLocalVariables({ STAGING_: "x" }, "", "Staging") }).toEqual({ STAGING_: "x" });
  });

  it("the group's camel-case name is split into its prefix", () => {
    expect(mapLocalVariables({ MY_TEAM_TOKEN: "t" }, "MyTeam", "Dev").token).toBe("t");
  });
});

describe("the local store", () => {
  it("holds the values and the file name in memory, and clears both", () => {
    loadLocalEnv({ A: "1" }, "test.env");
    expect(useLocalEnv.getState()).toEqual({ values: { A: "1" }, fileName: "test.env" });
    clearLocalEnv();
    expect(useLocalEnv.getState()).toEqual({ values: {}, fileName: "" });
  });
});
