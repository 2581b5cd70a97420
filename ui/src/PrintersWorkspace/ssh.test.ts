// Reading the SSH host field, the port check, the endpoint and the saved text.
import { describe, expect, it } from "vitest";
import { isValidPort, parseSshHost, sshEndpoint, sshSavedText } from "./ssh";

describe("parseSshHost", () => {
  const moonraker = "http://my-voron.local:7125";
  it.each([
    ["pi.local", "pi.local", null],
    ["pi.local:2222", "pi.local", 2222],
    ["ssh://pi.local:2222", "pi.local", 2222],
    ["tcp://pi.local", "pi.local", null],
    ["SSH://Pi.local:22/", "Pi.local", 22],
    ["http://pi.local:8022/x", "pi.local", 8022],
    ["https://pi.local/", "pi.local", null],
    ["", "my-voron.local", null],
    ["   ", "my-voron.local", null],
    ["ssh://", "my-voron.local", null],
    [":2200", "my-voron.local", 2200],
    ["[::1]:2222", "[::1]", 2222],
    ["fe80::1", "[fe80::1]", null],
    ["pi.local:abc", "pi.local", Number.NaN],
    ["pi.local:", "pi.local", Number.NaN],
  ])("%j reads host %j and port %j", (text, host, port) => {
    expect(parseSshHost(text, moonraker)).toEqual({ host, port });
  });

  it("has no host to fall back to when the Moonraker URL has none", () => {
    expect(parseSshHost("", "not a url")).toEqual({ host: "", port: null });
  });
});

describe("port and endpoint", () => {
  it.each([
    [1, true],
    [22, true],
    [65535, true],
    [0, false],
    [65536, false],
    [22.5, false],
    [Number.NaN, false],
  ])("port %s is valid: %s", (port, valid) => expect(isValidPort(port)).toBe(valid));

  it("joins tcp://, host, colon and port", () => {
    expect(sshEndpoint("pi.local", 2222)).toBe("tcp://pi.local:2222");
    expect(sshEndpoint("[::1]", 22)).toBe("tcp://[::1]:22");
  });
});

describe("sshSavedText", () => {
  it.each([
    [{ state: "ssh_ready", error: "", serverBanner: "SSH-2.0-QuelvarPeer_1.0" }, "SSH endpoint saved: ssh_ready (SSH-2.0-QuelvarPeer_1.0)."],
    [{ state: "ssh_unreachable", error: "connect ECONNREFUSED", serverBanner: "" }, "SSH endpoint saved: ssh_unreachable: connect ECONNREFUSED."],
    [{ state: "", error: "", serverBanner: "" }, "SSH endpoint saved."],
    [{ state: "", error: "timed out", serverBanner: "" }, "SSH endpoint saved: timed out."],
    [undefined, "SSH endpoint saved."],
  ])("%o", (probe, text) => expect(sshSavedText(probe)).toBe(text));
});
