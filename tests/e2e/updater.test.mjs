// The updater through the real window: a copy of the program, started with --test-mode and the
// test overrides, checks a local HTTPS server, downloads and verifies packages signed with
// minisign key pairs made for the run, installs them over its own file and restarts into it;
// and, run as an unprivileged user, cannot install into a directory it may not write.
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { programs } from "./lib/env.mjs";
import { Harness } from "./lib/harness.mjs";
import { UpdateServer, manifestPath, platform, programCopy, sha256 } from "./lib/updates.mjs";
import { waitForWindow, waitUntil, windowPid } from "./lib/x11.mjs";

let server;

before(async () => {
  server = await UpdateServer.start();
});

after(async () => {
  await server?.stop();
});

function manifest(version, entry, { notes = "Fixes", extra = {} } = {}) {
  return { version, notes, ...extra, platforms: { [platform]: { url: entry.url, signature: entry.signature } } };
}

// Runs download_and_install in the page with a channel: its outcome and the events in order.
function install(H, handle) {
  return H.run(`const host = window.__QUELVAR_HOST__;
    const events = [];
    const channel = new host.Channel();
    channel.onmessage = (event) => events.push(event);
    try {
      const value = await host.invoke("plugin:updater|download_and_install", { handle: args[0], onEvent: channel });
      for (let i = 0; i < 100 && events.at(-1)?.event !== "Finished"; i++) await new Promise((r) => setTimeout(r, 20));
      return { ok: true, value, events };
    } catch (error) {
      return { ok: false, error: String(error), events };
    }`, handle);
}

// The events in short: Started and Finished as they are, the Progress events as the sum of their
// lengths (each one non-empty).
function summary(events) {
  const out = [];
  for (const event of events) {
    if (event.event === "Progress") {
      assert.ok(event.data.chunkLength > 0, JSON.stringify(event));
      if (out.at(-1)?.progress === undefined) out.push({ progress: 0 });
      out.at(-1).progress += event.data.chunkLength;
    } else {
      out.push(event);
    }
  }
  return out;
}

// Gone, or a zombie its parent (WebKitWebDriver) has not reaped yet.
function ended(pid) {
  try {
    return readFileSync(`/proc/${pid}/stat`, "utf8").replace(/^.*\) /s, "").startsWith("Z");
  } catch {
    return true;
  }
}

async function offerAndCheck(H, value) {
  server.offer(value);
  const checked = await H.invoke("plugin:updater|check");
  assert.equal(checked.ok, true, checked.error);
  assert.ok(checked.value, "an update is offered");
  return checked.value.handle;
}

describe("a test build's own copy, with the test overrides", () => {
  let H;
  let app;

  before(async () => {
    app = programCopy(programs.app);
    H = await Harness.start({ program: app.copy, env: server.env() });
  });

  after(async () => {
    await H?.stop();
    app?.remove();
  });

  test("check: 1.0.2 with notes is offered after one GET of the manifest", async () => {
    const entry = server.publish("offered", "#!/bin/sh\n");
    server.offer(manifest("1.0.2", entry, { extra: { pub_date: "2027-01-15T09:30:00Z" } }));
    server.takeLog();
    const checked = await H.invoke("plugin:updater|check");
    assert.equal(checked.ok, true, checked.error);
    const { handle, ...offer } = checked.value;
    assert.equal(typeof handle, "number");
    assert.deepEqual(offer, { version: "1.0.2", currentVersion: "1.0.1", body: "Fixes", date: "2027-01-15T09:30:00Z" });
    assert.deepEqual(server.takeLog(), [`GET ${manifestPath}`]);
  });

  const checks = [
    ["the running version", (e) => manifest("1.0.1", e), { ok: true, value: null }],
    ["an older version", (e) => manifest("1.0.0", e), { ok: true, value: null }],
    ["a pre-release of the running version", (e) => manifest("1.0.1-rc.1", e), { ok: true, value: null }],
    ["no notes and no date", (e) => ({ version: "1.0.10", platforms: { [platform]: e } }),
      { ok: true, value: { version: "1.0.10", currentVersion: "1.0.1", body: "" } }],
    ["204 No Content", (e) => manifest("9.0.0", e), { ok: true, value: null }, 204],
    ["a server error", (e) => manifest("9.0.0", e), { ok: false, error: "The update server answered 500", errorType: "string" }, 500],
    ["a manifest without this platform", (e) => ({ version: "1.0.2", platforms: { "linux-other": e } }),
      { ok: false, error: `The update manifest has no package for ${platform}`, errorType: "string" }],
    ["a version that is not Semantic Versioning", (e) => manifest("1.0", e), { ok: false, errorType: "string", prefix: "The update manifest is not valid: " }],
    ["text that is not JSON", () => "{not json", { ok: false, errorType: "string", prefix: "The update manifest is not valid: " }],
  ];
  for (const [what, make, expected, status] of checks) {
    test(`check: ${what}`, async () => {
      const entry = server.publish("checked", "#!/bin/sh\n");
      const { url, signature } = entry;
      server.offer(make({ url, signature }), { status });
      const checked = await H.invoke("plugin:updater|check");
      if (expected.prefix) {
        assert.equal(checked.ok, false);
        assert.ok(checked.error.startsWith(expected.prefix), checked.error);
      } else if (checked.ok && checked.value) {
        const { handle, ...offer } = checked.value;
        assert.equal(typeof handle, "number");
        assert.deepEqual({ ok: true, value: offer }, expected);
      } else {
        assert.deepEqual(checked, expected);
      }
    });
  }

  // [what, how the package is published and offered, the rejection, whether the package is fetched]
  const refusals = [
    ["signed with another key", () => manifest("1.0.2", server.publish("other-key", "#!/bin/sh\n", { key: "other" })),
      () => `The update signature was made with another key (key id ${server.keyId("other")}, expected ${server.keyId("main")})`, true],
    ["a changed package byte", () => {
      const entry = server.publish("changed-byte", "#!/bin/sh\necho new\n");
      const bytes = readFileSync(entry.file);
      bytes[bytes.length - 2] ^= 1;
      writeFileSync(entry.file, bytes);
      return manifest("1.0.2", entry);
    }, () => "The update signature does not verify against the public key", true],
    ["a changed trusted comment", () => {
      const entry = server.publish("changed-comment", "#!/bin/sh\n");
      return manifest("1.0.2", { ...entry, signature: entry.signature.replace("trusted comment: quelvar", "trusted comment: quelvaR") });
    }, () => "The update signature's trusted comment does not verify", true],
    ["a malformed signature", () => manifest("1.0.2", { ...server.publish("malformed", "#!/bin/sh\n"), signature: "not a signature\n" }),
      () => "The update signature is malformed", false],
    ["a package on another origin", () => {
      const entry = server.publish("elsewhere", "#!/bin/sh\n");
      return manifest("1.0.2", { ...entry, url: entry.url.replace("127.0.0.1", "localhost") });
    }, () => `The update package address ${server.origin.replace("127.0.0.1", "localhost")}/packages/elsewhere is not on the update server`, false],
  ];
  for (const [what, offered, error, fetched] of refusals) {
    test(`download_and_install refuses ${what}; the copy stays as it was`, async () => {
      const before = sha256(app.copy);
      const handle = await offerAndCheck(H, offered());
      server.takeLog();
      const outcome = await install(H, handle);
      assert.deepEqual({ ok: outcome.ok, error: outcome.error }, { ok: false, error: error() });
      assert.match(outcome.error, /signature|not on the update server/);
      assert.equal(sha256(app.copy), before);
      assert.deepEqual(readdirSync(app.dir), ["quelvar"]);
      const packageFetched = server.takeLog().some((line) => line.startsWith("GET /packages/"));
      assert.equal(packageFetched, fetched);
    });
  }

  test("download_and_install of a download cut short: a transfer error, nothing installed", async () => {
    const before = sha256(app.copy);
    const handle = await offerAndCheck(H, manifest("1.0.2", server.publish("cut", "#!/bin/sh\n", { serve: ["truncate"] })));
    const outcome = await install(H, handle);
    assert.equal(outcome.ok, false);
    assert.ok(outcome.error.startsWith("Could not download the update: "), outcome.error);
    assert.equal(sha256(app.copy), before);
    assert.deepEqual(readdirSync(app.dir), ["quelvar"]);
  });

  test("an unknown handle, or one a newer check replaced, is no longer available", async () => {
    const entry = server.publish("replaced", "#!/bin/sh\n");
    const first = await offerAndCheck(H, manifest("1.0.2", entry));
    const second = await offerAndCheck(H, manifest("1.0.3", entry));
    assert.notEqual(first, second);
    for (const handle of [first, 987654321]) {
      const outcome = await install(H, handle);
      assert.deepEqual(outcome, { ok: false, error: "This update is no longer available. Check for updates again.", events: [] });
    }
    const missing = await H.invoke("plugin:updater|download_and_install", { handle: second });
    assert.equal(missing.error, "invalid args `onEvent` for command `plugin:updater|download_and_install`: " +
      "command plugin:updater|download_and_install missing required key onEvent");
  });

  test("a legacy signature served without Content-Length installs: Started without a length", async () => {
    const content = "#!/bin/sh\n# legacy\n" + "x".repeat(200000) + "\n";
    const handle = await offerAndCheck(H, manifest("1.0.2", server.publish("legacy", content, { legacy: true, serve: ["nolength"] })));
    const outcome = await install(H, handle);
    assert.equal(outcome.ok, true, outcome.error);
    assert.deepEqual(summary(outcome.events), [
      { event: "Started", data: { contentLength: null } },
      { progress: content.length },
      { event: "Finished" },
    ]);
    assert.equal(readFileSync(app.copy, "utf8"), content);
    assert.deepEqual(readdirSync(app.dir), ["quelvar"]);
  });

  test("a good package installs with its events, and restart runs the new file", async () => {
    const marker = join(app.dir, "..", `${app.dir.split("/").pop()}-marker`);
    const content = `#!/bin/sh\nprintf '%s\\n' "$0" "$@" > '${marker}'\n# ${"y".repeat(300000)}\n`;
    const handle = await offerAndCheck(H, manifest("1.0.2", server.publish("good", content)));
    const outcome = await install(H, handle);
    assert.equal(outcome.ok, true, outcome.error);
    assert.deepEqual(summary(outcome.events), [
      { event: "Started", data: { contentLength: content.length } },
      { progress: content.length },
      { event: "Finished" },
    ]);
    assert.equal(sha256(app.copy), sha256(join(server.dir, "www/packages/good")));
    assert.deepEqual(readdirSync(app.dir), ["quelvar"]);
    // Installed once: the offer is used up.
    assert.equal((await install(H, handle)).error, "This update is no longer available. Check for updates again.");

    const [id] = await waitForWindow();
    const oldPid = windowPid(id);
    H.invoke("plugin:process|restart").catch(() => {});  // the page goes with the process
    await waitUntil("the new file ran", () => existsSync(marker));
    const [ran, ...args] = readFileSync(marker, "utf8").trim().split("\n");
    assert.equal(ran, app.copy);
    assert.ok(args.includes("--test-mode"), args.join(" "));
    await waitUntil("the old process ended", () => ended(oldPid));
  });
});

describe("test overrides the updater cannot use", () => {
  let H;

  before(async () => {
    H = await Harness.start({ env: { ...server.env(), QUELVAR_TEST_UPDATER_PUBKEY: "bm90IGEga2V5Cg==" } });
  });

  after(async () => {
    await H?.stop();
  });

  test("a key that is not a minisign public key: both operations say so, nothing is asked", async () => {
    server.takeLog();
    const refusal = { ok: false, error: "The updater's public key is not a minisign public key in Base64", errorType: "string" };
    assert.deepEqual(await H.invoke("plugin:updater|check"), refusal);
    const outcome = await install(H, 1);
    assert.deepEqual({ ok: outcome.ok, error: outcome.error }, { ok: false, error: refusal.error });
    assert.deepEqual(server.takeLog(), []);
  });
});

describe("run as an unprivileged user, the copy in a directory that user cannot write", () => {
  const nobody = { uid: 65534, gid: 65534 };
  let H;
  let app;

  before(async () => {
    app = programCopy(programs.app);  // the directory is root's, mode 0755
    H = await Harness.start({ program: app.copy, env: server.env(), as: nobody });
  });

  after(async () => {
    await H?.stop();
    app?.remove();
  });

  test("download_and_install: the update could not be installed, naming the directory; nothing changed", async () => {
    const [id] = await waitForWindow();
    const status = readFileSync(`/proc/${windowPid(id)}/status`, "utf8");
    assert.match(status, new RegExp(`^Uid:\\s+${nobody.uid}\\s+${nobody.uid}\\s`, "m"), "the program runs unprivileged");
    const before = sha256(app.copy);
    const handle = await offerAndCheck(H, manifest("1.0.2", server.publish("unwritable", "#!/bin/sh\n")));
    const outcome = await install(H, handle);
    assert.deepEqual({ ok: outcome.ok, error: outcome.error },
      { ok: false, error: `The update could not be installed: ${app.dir}: Permission denied (os error 13)` });
    assert.equal(summary(outcome.events).at(-1).event, "Finished", "the download itself went through");
    assert.equal(sha256(app.copy), before);
    assert.deepEqual(readdirSync(app.dir), ["quelvar"]);
  });
});
