// The mask: secret values longest first, credential headers with their scheme word, the URL's
// user-info password and credential query values, templates left alone.
import { describe, expect, it } from "vitest";
import { createMask, maskText as M } from "./mask";

describe("createMask", () => {
  const mask = createMask(["abc", "s3cret", "s3cret-longer", "tokenvalue"]);

  it.each([
    ["plain s3cret-longer and s3cret", `plain ${M} and ${M}`],
    ["abc is too short to hide", "abc is too short to hide"],
    ["tokenvaluetokenvalue", `${M}${M}`],
  ])("text %j", (input, expected) => {
    expect(mask.text(input)).toBe(expected);
  });

  it.each([
    ["Authorization", "Bearer abc.def.ghi", `Bearer ${M}`],
    ["authorization", "Basic dTpw", `Basic ${M}`],
    ["Proxy-Authorization", "Digest username=x", `Digest ${M}`],
    ["Authorization", "AWS4-HMAC-SHA256 Credential=x", M],
    ["Cookie", "sid=1", M],
    ["Set-Cookie", "sid=1; Path=/", M],
    ["X-API-Key", "k", M],
    ["api-key", "k", M],
    ["X-Auth-Token", "t", M],
    ["X-Amz-Security-Token", "t", M],
    ["ApiKey", "t", M],
    ["X-Access-Token", "qwerty1", M],
    ["Private-Token", "t", M],
    ["X-CSRF-Token", "t", M],
    ["X-Trace", "uses s3cret inside", `uses ${M} inside`],
    ["X-Trace", "Bearer visible", "Bearer visible"],
  ])("header %s: %j shows %j", (name, value, expected) => {
    expect(mask.header({ name, value })).toEqual({ name, value: expected });
  });

  it.each([
    ["http://h/p?api_key=xyz1&token={{token}}", `http://h/p?api_key=${M}&token={{token}}`],
    ["http://h/p?API-KEY=1&apikey=2&x_api_key=3&page=4", `http://h/p?API-KEY=${M}&apikey=${M}&x_api_key=${M}&page=4`],
    ["http://h/p?key=1&sig=2&auth=3&pass=4&pwd=5&code=6&keys=7", `http://h/p?key=${M}&sig=${M}&auth=${M}&pass=${M}&pwd=${M}&code=${M}&keys=7`],
    ["http://h/p?my%5Fsession%5Fid=v&sessionless&mysignature=%7B%7Bsig%7D%7D", `http://h/p?my%5Fsession%5Fid=${M}&sessionless&mysignature=%7B%7Bsig%7D%7D`],
    ["http://h/p?password=&client_secret=a b#token=frag", `http://h/p?password=&client_secret=${M}#token=frag`],
    ["https://user:pa55@h:8080/p?q=1", `https://user:${M}@h:8080/p?q=1`],
    ["https://user:{{pw}}@h/p", "https://user:{{pw}}@h/p"],
    ["https://user@h/p@x", "https://user@h/p@x"],
    ["{{base}}/users?Token=tokenvalue", `{{base}}/users?Token=${M}`],
  ])("url %j shows %j", (url, expected) => {
    expect(mask.url(url)).toBe(expected);
  });
});
