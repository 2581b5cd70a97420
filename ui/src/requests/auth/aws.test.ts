// AWS Signature Version 4: AWS's own known answers, and the path and query rules as tables.
import { describe, expect, it } from "vitest";
import { canonicalPath, canonicalQuery, signAwsV4 } from "./aws";

const example = { accessKeyId: "AKIDEXAMPLE", secretAccessKey: "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", sessionToken: "", region: "us-east-1" };
const at = Date.UTC(2015, 7, 30, 12, 36, 0);
const bytes = (text: string) => new TextEncoder().encode(text);

describe("signAwsV4 known answers", () => {
  it("IAM ListUsers", async () => {
    const headers = await signAwsV4(
      {
        method: "GET",
        url: "https://iam.amazonaws.com/?Action=ListUsers&Version=2010-05-08",
        headers: [{ name: "Content-Type", value: "application/x-www-form-urlencoded; charset=utf-8" }],
        body: new Uint8Array(),
      },
      { ...example, service: "iam" },
      at,
    );
    expect(headers).toEqual([
      { name: "Content-Type", value: "application/x-www-form-urlencoded; charset=utf-8" },
      { name: "X-Amz-Date", value: "20150830T123600Z" },
      {
        name: "Authorization",
        value:
          "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/iam/aws4_request, SignedHeaders=content-type;host;x-amz-date, Signature=5d672d79c15b13162d9279b0855cfba6789a8edb4c82c400e06b5924a6f2b5d7",
      },
    ]);
  });

  it("get-vanilla", async () => {
    const headers = await signAwsV4(
      { method: "get", url: "https://example.amazonaws.com/", headers: [], body: new Uint8Array() },
      { ...example, service: "service" },
      at,
    );
    expect(headers.at(-1)?.value).toBe(
      "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;x-amz-date, Signature=5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31",
    );
  });
});

describe("signAwsV4 headers", () => {
  const sign = (service: string, headers: Array<{ name: string; value: string }>, url = "http://127.0.0.1:8080/a") =>
    signAwsV4({ method: "PUT", url, headers, body: bytes("hello") }, { ...example, sessionToken: "tok", service }, at);
  const helloHash = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";

  it("S3 adds the content hash unless the request has one; other services never", async () => {
    expect((await sign("s3", [])).map((h) => [h.name, h.name === "Authorization" ? "" : h.value])).toEqual([
      ["X-Amz-Date", "20150830T123600Z"],
      ["X-Amz-Security-Token", "tok"],
      ["X-Amz-Content-Sha256", helloHash],
      ["Authorization", ""],
    ]);
    const own = await sign("s3", [{ name: "x-amz-content-sha256", value: "UNSIGNED-PAYLOAD" }]);
    expect(own.map((h) => h.name)).toEqual(["x-amz-content-sha256", "X-Amz-Date", "X-Amz-Security-Token", "Authorization"]);
    expect(own.at(-1)?.value).toContain("SignedHeaders=host;x-amz-content-sha256;x-amz-date;x-amz-security-token,");
    expect((await sign("execute-api", [])).map((h) => h.name)).toEqual(["X-Amz-Date", "X-Amz-Security-Token", "Authorization"]);
  });

  it("signs content-type and x-amz- headers, the port in host, and repeated names together", async () => {
    const headers = [
      { name: " X-Amz-Meta-A ", value: " one   two " },
      { name: "x-amz-meta-a", value: "three" },
      { name: "Accept", value: "*/*" },
      { name: "content-type", value: "text/plain" },
    ];
    const signed = await sign("execute-api", headers);
    expect(signed.at(-1)?.value).toContain("SignedHeaders=content-type;host;x-amz-date;x-amz-meta-a;x-amz-security-token,");
    expect(signed.slice(0, 4)).toEqual(headers);
    // The port is part of what is signed: another port gives another signature.
    const otherPort = await sign("execute-api", headers, "http://127.0.0.1:8081/a");
    expect(otherPort.at(-1)?.value).not.toBe(signed.at(-1)?.value);
  });
});

describe("canonical path and query", () => {
  it.each([
    ["/", "s3", "/"],
    ["/my%20file/a+b", "s3", "/my%20file/a%2Bb"],
    ["/my%20file/a+b", "execute-api", "/my%2520file/a%2Bb"],
    ["/it's(1)*!", "execute-api", "/it%27s%281%29%2A%21"],
    ["/%E2%82%AC/x~y_z.-", "s3", "/%E2%82%AC/x~y_z.-"],
    ["/%E2%82%AC", "execute-api", "/%25E2%2582%25AC"],
    ["/a//b/", "execute-api", "/a//b/"],
  ])("path %j for %s is %j", (path, service, expected) => {
    expect(canonicalPath(path, service)).toBe(expected);
  });

  it.each([
    ["", ""],
    ["?b=2&a=1&a=0", "a=0&a=1&b=2"],
    ["?q=a+b&r=a%20b", "q=a%20b&r=a%20b"],
    ["?flag&&x=", "flag=&x="],
    ["?k=v=w", "k=v%3Dw"],
    ["?n=it's*", "n=it%27s%2A"],
    ["?B=1&a=1", "B=1&a=1"],
  ])("query %j is %j", (search, expected) => {
    expect(canonicalQuery(search)).toBe(expected);
  });
});
