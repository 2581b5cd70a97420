// The private-address test on the host name as the URL parser gives it.
import { describe, expect, it } from "vitest";
import { isPrivateUrl } from "./private";

describe("private-address test", () => {
  it.each([
    ["http://localhost:8080/", true],
    ["http://x.localhost/", true],
    ["http://LOCALHOST/", true],
    ["http://printer.local/", true],
    ["http://db.internal/", true],
    ["http://nas.lan/", true],
    ["http://router.home.arpa/", true],
    ["http://127.0.0.1/", true],
    ["http://127.255.255.254/", true],
    ["http://10.1.2.3/", true],
    ["http://0.0.0.0/", true],
    ["http://172.16.0.1/", true],
    ["http://172.31.255.255/", true],
    ["http://172.32.0.1/", false],
    ["http://172.15.0.1/", false],
    ["http://192.168.1.1/", true],
    ["http://192.169.1.1/", false],
    ["http://169.254.1.1/", true],
    ["http://100.64.0.1/", true],
    ["http://100.127.255.255/", true],
    ["http://100.128.0.1/", false],
    ["http://[::1]/", true],
    ["http://[::]/", true],
    ["http://[::ffff:c0a8:101]/", true],
    ["http://[::ffff:192.168.1.1]/", true],
    ["http://[::ffff:808:808]/", false],
    ["http://[fd12::1]/", true],
    ["http://[fc00::1]/", true],
    ["http://[fe80::1]/", true],
    ["http://[febf::1]/", true],
    ["http://[fec0::1]/", false],
    ["http://[2001:db8::1]/", false],
    ["https://api.example.test/", false],
    ["http://8.8.8.8/", false],
    ["http://localhost.example.com/", false],
    ["http://local/", false],
    ["not a url", false],
    ["", false],
    ["  http://10.0.0.1/  ", true],
  ])("%s -> %s", (url, expected) => {
    expect(isPrivateUrl(url)).toBe(expected);
  });
});
