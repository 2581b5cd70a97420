// The road chooser: the host rule, the browser rule with its errors and appended paragraph, the
// choice rule as a table, and the capture hook after browser sends.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Code, ConnectError } from "@connectrpc/connect";
import { installFakeBridge } from "../../host/fake";
import { absentAgent, DesktopAgentError, useDesktopAgent } from "./desktop";
import { ExtensionError, resetExtensionStatus } from "./extension";
import { installFakeExtension, type FakeExtension } from "./fake-extension";
import { foundAgent } from "./fake-agent";
import { useCaptureHook } from "./capture";
import { bestLocalRoad, chooseRoad, route } from "./route";
import { desktopAgentMissingText, extensionMissingText, serverCannotReachText } from "./strings";
import type { SendInput, SendResult, Senders, SentVia } from "./types";

function input(url: string): SendInput {
  return { method: "GET", url, headers: [], body: new Uint8Array(), timeoutMs: 0, disableRedirects: false, skipTlsVerification: false };
}

function table(failServer?: unknown) {
  const used: SentVia[] = [];
  const make = (road: SentVia) => async (): Promise<SendResult> => {
    used.push(road);
    if (road === "server" && failServer !== undefined) throw failServer;
    return { body: new Uint8Array(), durationMs: 1, headers: [], status: "200 OK", statusCode: 200, truncated: false, sentVia: road };
  };
  const senders: Senders = { local: make("local"), server: make("server"), extension: make("extension"), desktop: make("desktop") };
  return { senders, used };
}

let agentProbes = 0;
function agent(available: boolean) {
  useDesktopAgent({
    ...absentAgent,
    status: async () => {
      agentProbes += 1;
      return available ? foundAgent() : { available: false };
    },
  });
}

let extension: FakeExtension | undefined;
beforeEach(() => {
  agentProbes = 0;
  agent(false);
  resetExtensionStatus();
});
afterEach(() => {
  extension?.remove();
  extension = undefined;
  localStorage.clear();
  useDesktopAgent(absentAgent);
  useCaptureHook(() => {});
});

describe("choice rule", () => {
  it.each([
    ["server", true, true, "http://localhost/", "server"],
    ["desktop", false, false, "https://api.example.test/", "desktop"],
    ["extension", true, false, "https://api.example.test/", "extension"],
    ["extension", false, true, "http://localhost/", "server"],
    ["auto", true, true, "https://api.example.test/", "server"],
    ["auto", true, true, "http://10.0.0.1/", "desktop"],
    ["auto", true, false, "http://10.0.0.1/", "extension"],
    ["auto", false, false, "http://printer.local/", "server"],
  ] as const)("%s, extension %s, agent %s, %s -> %s", (preference, extensionUp, agentUp, url, expected) => {
    expect(chooseRoad(preference, extensionUp, agentUp, url)).toBe(expected);
  });
});

describe("inside the host", () => {
  let fake: ReturnType<typeof installFakeBridge>;
  beforeEach(() => {
    fake = installFakeBridge();
  });
  afterEach(() => fake.uninstall());

  it("the preference is read on every send", async () => {
    const { senders, used } = table();
    await route(input("https://api.example.test/"), senders);
    localStorage.setItem("quelvar.desktop.sendVia", "server");
    await route(input("https://api.example.test/"), senders);
    localStorage.removeItem("quelvar.desktop.sendVia");
    await route(input("https://api.example.test/"), senders);
    expect(used).toEqual(["local", "server", "local"]);
  });

  it.each([
    [undefined, "local"],
    ["server", "server"],
    ["desktop", "local"],
    ["Server", "local"],
  ])("quelvar.desktop.sendVia %s -> %s, with nothing probed", async (stored, expected) => {
    if (stored !== undefined) localStorage.setItem("quelvar.desktop.sendVia", stored);
    extension = installFakeExtension(() => ({ ok: true, result: { version: 1 } }));
    const capture = vi.fn();
    useCaptureHook(capture);
    const { senders, used } = table();
    await route(input("http://printer.local/"), senders);
    expect(used).toEqual([expected]);
    expect(agentProbes).toBe(0);
    expect(extension.calls).toEqual([]);
    expect(capture).not.toHaveBeenCalled();
    expect(await bestLocalRoad()).toBe("local");
  });
});

describe("in a browser page", () => {
  const refused = new ConnectError("destination address is not allowed", Code.PermissionDenied);

  it("auto, private target, no agent, no extension: the server's refusal gets the paragraph", async () => {
    const { senders, used } = table(refused);
    const failure = await route(input("http://printer.local/"), senders).catch((e: unknown) => e);
    expect(used).toEqual(["server"]);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(`destination address is not allowed\n\n${serverCannotReachText}`);
    expect((failure as Error).cause).toBe(refused);
    expect(agentProbes).toBe(1);
  });

  it.each([
    ["a public target's refusal still gets it", "auto", "https://api.example.test/", refused, true],
    ["a private target's other failure gets it", "auto", "http://10.1.1.1/", new ConnectError("boom", Code.Unavailable), true],
    ["a public target's other failure passes unchanged", "auto", "https://api.example.test/", new ConnectError("boom", Code.Unavailable), false],
    ["preference server passes it unchanged", "server", "http://printer.local/", refused, false],
  ])("%s", async (_name, preference, url, error, advised) => {
    localStorage.setItem("quelvar.web.sendVia", preference);
    const failure = await route(input(url), table(error).senders).catch((e: unknown) => e);
    if (advised) expect((failure as Error).message.endsWith(`\n\n${serverCannotReachText}`)).toBe(true);
    else expect(failure).toBe(error);
  });

  it("auto, public target: the agent is not asked", async () => {
    const { senders, used } = table();
    await route(input("https://api.example.test/"), senders);
    expect([used, agentProbes]).toEqual([["server"], 0]);
  });

  it("preference desktop without an agent fails with the agent text", async () => {
    localStorage.setItem("quelvar.web.sendVia", "desktop");
    const failure = await route(input("https://api.example.test/"), table().senders).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(DesktopAgentError);
    expect(failure).toMatchObject({ code: "unavailable", message: desktopAgentMissingText });
  });

  it.each([
    ["desktop", "https://api.example.test/", "desktop"],
    ["auto", "http://localhost:1/", "desktop"],
  ])("preference %s with an agent, %s -> %s", async (preference, url, expected) => {
    localStorage.setItem("quelvar.web.sendVia", preference);
    agent(true);
    const { senders, used } = table();
    await route(input(url), senders);
    expect(used).toEqual([expected]);
  });

  it("preference extension without the extension fails with the extension text", async () => {
    localStorage.setItem("quelvar.web.sendVia", "extension");
    const failure = await route(input("https://api.example.test/"), table().senders).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ExtensionError);
    expect(failure).toMatchObject({ code: "unavailable", message: extensionMissingText });
  });

  it.each([
    ["extension", "https://api.example.test/", "extension"],
    ["auto", "http://192.168.0.2/", "extension"],
    ["auto", "https://api.example.test/", "server"],
  ])("preference %s with the extension, %s -> %s", async (preference, url, expected) => {
    localStorage.setItem("quelvar.web.sendVia", preference);
    extension = installFakeExtension(() => ({ ok: true, result: { version: 1 } }));
    const { senders, used } = table();
    await route(input(url), senders);
    expect(used).toEqual([expected]);
  });

  it("after a send the capture hook gets request and answer; its failure stays out", async () => {
    const capture = vi.fn(() => {
      throw new Error("sharing broke");
    });
    useCaptureHook(capture);
    const result = await route(input("https://api.example.test/"), table().senders);
    expect(capture).toHaveBeenCalledWith(input("https://api.example.test/"), result);
    useCaptureHook(() => Promise.reject(new Error("later")));
    await expect(route(input("https://api.example.test/"), table().senders)).resolves.toMatchObject({ sentVia: "server" });
  });

  it("best local road: the agent, else the extension, else none", async () => {
    expect(await bestLocalRoad()).toBeUndefined();
    resetExtensionStatus();
    extension = installFakeExtension(() => ({ ok: true, result: { version: 1 } }));
    expect(await bestLocalRoad()).toBe("extension");
    agent(true);
    expect(await bestLocalRoad()).toBe("desktop");
  });
});
