// The host contract against the host itself: the command names against the command rows in the
// native sources, docs/ipc.md's two tables against those rows, and calls through the fake bridge.
import { readFileSync, readdirSync, statSync } from "node:fs";
import { join, resolve } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { callHost, createChannel, hostCommandNames, onHostEvent } from "./commands";
import { installFakeBridge, type FakeBridge } from "./fake";
import type { HttpStreamChunk } from "./records";

const repo = resolve(process.cwd(), "..");

function sourcesBelow(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return name === "tests" ? [] : sourcesBelow(path);
    return /\.(cpp|h)$/.test(name) ? [path] : [];
  });
}

// Every row the native side registers: the command table's and the shell's built-in operations.
function nativeRows(): { commands: string[]; operations: string[] } {
  const names = sourcesBelow(join(repo, "src")).flatMap((path) =>
    [...readFileSync(path, "utf8").matchAll(/\b(?:inline|task)_command\(\s*"([^"]+)"/g)].map((m) => m[1]),
  );
  return {
    commands: names.filter((name) => !name.startsWith("plugin:")).sort(),
    operations: names.filter((name) => name.startsWith("plugin:")).sort(),
  };
}

// The first-column names of the table under a docs/ipc.md heading.
function documented(heading: string): string[] {
  const text = readFileSync(join(repo, "docs", "ipc.md"), "utf8");
  const section = text.split(/^## /m).find((part) => part.startsWith(heading));
  if (!section) throw new Error(`docs/ipc.md has no section "${heading}"`);
  return [...section.matchAll(/^\| `([^`]+)` \|/gm)].map((m) => m[1].replace(/\\\|/g, "|")).sort();
}

describe("the contract and the command table", () => {
  it("names exactly the commands the native table registers", () => {
    const { commands } = nativeRows();
    // A count first, so a change in how rows are written shows here rather than as an empty list.
    expect(commands).toHaveLength(19);
    expect([...hostCommandNames].sort()).toEqual(commands);
  });

  it("docs/ipc.md lists every command and every built-in operation the program carries out", () => {
    const { commands, operations } = nativeRows();
    expect(documented("The program's commands")).toEqual(commands);
    expect(operations).toContain("plugin:updater|download_and_install");
    expect(documented("Built-in operations")).toEqual(operations);
  });
});

let bridge: FakeBridge | undefined;
afterEach(() => {
  bridge?.uninstall();
  bridge = undefined;
});

describe("typed calls", () => {
  it("send the command's name and arguments, an empty object when it takes none", async () => {
    bridge = installFakeBridge();
    bridge.answer("install_source", () => null);
    bridge.answer("folder_sync_read", (args) => (args.path === "a.yaml" ? "x: 1\n" : null));
    expect(await callHost("install_source")).toBeNull();
    expect(await callHost("folder_sync_read", { root: "/r", path: "a.yaml" })).toBe("x: 1\n");
    expect(bridge.calls).toEqual([
      { cmd: "install_source", args: {} },
      { cmd: "folder_sync_read", args: { root: "/r", path: "a.yaml" } },
    ]);
  });

  it("a channel argument carries its messages to the caller", async () => {
    bridge = installFakeBridge();
    bridge.answer("execute_http_stream", () => ({ statusCode: 200 }));
    const chunks: HttpStreamChunk[] = [];
    const onChunk = createChannel<HttpStreamChunk>((chunk) => chunks.push(chunk));
    const request = { method: "GET", url: "http://127.0.0.1:9/", headers: [], bodyBase64: "", timeoutMs: 0, disableRedirects: false, skipTlsVerification: false };
    await callHost("execute_http_stream", { request, callId: "c1", onChunk });
    bridge.channelOf(0, "onChunk").deliver(0, { bodyBase64: "ZA==", atMs: 3 });
    expect(chunks).toEqual([{ bodyBase64: "ZA==", atMs: 3 }]);
  });

  it("rejections stay the host's text", async () => {
    bridge = installFakeBridge();
    bridge.answer("web_agent_answer_pairing", () => {
      throw "This approval request has expired. Send the request from the web app again.";
    });
    await expect(callHost("web_agent_answer_pairing", { id: "p", approve: true })).rejects.toBe(
      "This approval request has expired. Send the request from the web app again.",
    );
  });

  it("events reach the handler with their payload until unsubscribed", async () => {
    bridge = installFakeBridge();
    const got: string[] = [];
    const stop = await onHostEvent("web-agent:pairing-request", (pairing) => got.push(`${pairing.origin} ${pairing.code}`));
    bridge.emit("web-agent:pairing-request", { id: "1", origin: "https://app.example", code: "0420" });
    await stop();
    bridge.emit("web-agent:pairing-request", { id: "2", origin: "https://late.example", code: "1111" });
    expect(got).toEqual(["https://app.example 0420"]);
  });
});

// Read by tsc only, never run: each line fails the type check once the contract accepts it.
function refusedByTheContract() {
  // @ts-expect-error no such command
  void callHost("execute_https", {});
  // @ts-expect-error the request is required
  void callHost("execute_http");
  // @ts-expect-error approve is a boolean
  void callHost("web_agent_answer_pairing", { id: "p", approve: "yes" });
  // @ts-expect-error no such event
  void onHostEvent("web-agent:paired", () => {});
}
void refusedByTheContract;
