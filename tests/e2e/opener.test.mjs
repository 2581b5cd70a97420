// Links leaving the window: open_url's scope against the recorder handlers, the clicks on links
// that the opener's script sends out (and those it leaves to the web view), and main-frame
// navigations off our page, which leave the page where it was.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { Harness, keys, startPeer } from "./lib/harness.mjs";
import { quelvarWindows } from "./lib/x11.mjs";

let H;
let peer;

before(async () => {
  peer = await startPeer({ "/page.html": ["text/html", "<!doctype html><p>foreign</p>"] });
  H = await Harness.start();
});

after(async () => {
  await H?.stop();
  await peer?.close();
});

test("open_url opens http, https, mailto and tel links with the system's handlers, nothing else", async () => {
  const allowed = [
    ["https://example.test/a", "https https://example.test/a"],
    ["http://example.test/b?q=1", "http http://example.test/b?q=1"],
    ["mailto:someone@example.test", "mailto mailto:someone@example.test"],
    ["tel:+15551234", "tel tel:+15551234"],
    ["HTTPS://Example.TEST/c", "https https://example.test/c"],
  ];
  for (const [url] of allowed) assert.deepEqual(await H.invoke("plugin:opener|open_url", { url }), { ok: true, value: null }, url);
  const refused = ["file:///x.txt", "ftp://example.test/", "javascript:alert(1)", "httpx://example.test/", "not a url", " data:text/plain,x"];
  for (const url of refused) {
    assert.deepEqual(
      await H.invoke("plugin:opener|open_url", { url }),
      { ok: false, error: `Not allowed to open ${url}: only http, https, mailto and tel links can be opened`, errorType: "string" },
      url,
    );
  }
  const lines = await H.waitRecorded(allowed.length);
  assert.deepEqual([...lines].sort(), allowed.map(([, line]) => line).sort());
  assert.equal(await H.run("return location.href;"), "quelvar-app://localhost/index.html");
});

test("a main-frame navigation to a foreign page stays put and goes to the http handler", async () => {
  const before = H.recorded().length;
  const target = `${peer.url}/page.html`;
  await H.run(`location.href = args[0]; return true;`, target);
  const lines = await H.waitRecorded(before + 1);
  assert.equal(lines[before], `http ${target}`);
  assert.equal(await H.run("return location.href;"), "quelvar-app://localhost/index.html");
  assert.equal(await H.run("return typeof window.__QUELVAR_HOST__;"), "object");
});

test("a file navigation (as a dropped file makes) does not replace the page and opens nothing", async () => {
  const before = H.recorded().length;
  await H.run(`location.href = "file:///etc/hostname"; return true;`);
  // A later navigation that is recorded proves the file one was decided (and not recorded).
  await H.run(`location.href = args[0]; return true;`, `${peer.url}/page.html?after-file`);
  const lines = await H.waitRecorded(before + 1);
  assert.deepEqual(lines.slice(before), [`http ${peer.url}/page.html?after-file`]);
  assert.equal(await H.run("return location.href;"), "quelvar-app://localhost/index.html");
});

// [what, the link's attributes, how it is clicked (WebDriver with keys held, or an X button), the
// recorder line or null when nothing leaves]
const clicks = [
  ["a \"_blank\" https link", { href: "https://example.test/x", target: "_blank" }, {}, "https https://example.test/x"],
  ["Ctrl on a target-less https link", { href: "https://example.test/ctrl" }, { keys: [keys.control] }, "https https://example.test/ctrl"],
  ["Shift on a target-less https link", { href: "https://example.test/shift" }, { keys: [keys.shift] }, "https https://example.test/shift"],
  ["a \"_BLANK\" http link", { href: "http://example.test/upper", target: "_BLANK" }, {}, "http http://example.test/upper"],
  ["a \"_blank\" mailto link", { href: "mailto:someone@example.test", target: "_blank" }, {}, "mailto mailto:someone@example.test"],
  ["a \"_blank\" tel link", { href: "tel:+15551234", target: "_blank" }, {}, "tel tel:+15551234"],
  ["a click on the link's inner text", { href: "https://example.test/inner", target: "_blank", inner: true }, {}, "https https://example.test/inner"],
  ["Alt on a \"_blank\" link", { href: "https://example.test/alt", target: "_blank" }, { keys: [keys.alt] }, null],
  ["Meta on a \"_blank\" link", { href: "https://example.test/meta", target: "_blank" }, { keys: [keys.meta] }, null],
  ["Ctrl and Alt on a target-less link", { href: "https://example.test/ctrl-alt" }, { keys: [keys.control, keys.alt] }, null],
  ["the window system's primary button on a \"_blank\" link", { href: "https://example.test/x-primary", target: "_blank" }, { xButton: 1 }, "https https://example.test/x-primary"],
  ["the window system's middle button on a \"_blank\" link", { href: "https://example.test/middle", target: "_blank" }, { xButton: 2 }, null],
  ["a page handler that calls preventDefault", { href: "https://example.test/handled", target: "_blank", handled: true }, {}, null],
  ["a \"_blank\" ftp link", { href: "ftp://example.test/file", target: "_blank" }, {}, null],
  ["Ctrl on a target-less ftp link", { href: "ftp://example.test/ctrl" }, { keys: [keys.control] }, null],
];

let marks = 0;
for (const [what, link, how, line] of clicks) {
  test(`click: ${what}: ${line ?? "left to the web view"}`, async () => {
    await H.run(`document.getElementById("under-test")?.remove();
      const a = document.createElement("a");
      a.id = "under-test";
      a.href = args[0].href;
      if (args[0].target) a.target = args[0].target;
      a.style = "position: fixed; left: 20px; top: 20px; z-index: 2147483647; font-size: 40px; background: white";
      if (args[0].inner) a.innerHTML = "<span id='inner'>inner text</span>";
      else a.textContent = "link under test";
      if (args[0].handled) a.addEventListener("click", (event) => event.preventDefault());
      document.body.appendChild(a);
      return true;`, link);
    const before = H.recorded().length;
    const selector = link.inner ? "#inner" : "#under-test";
    if (how.xButton) await H.xClick(selector, how.xButton);
    else await H.clickWith(selector, how);
    // A link opened afterwards through the same road marks where this click's traffic ends.
    const mark = `https://example.test/mark-${++marks}`;
    assert.deepEqual(await H.invoke("plugin:opener|open_url", { url: mark }), { ok: true, value: null });
    const expected = [...(line ? [line] : []), `https ${mark}`];
    const lines = (await H.waitRecorded(before + expected.length)).slice(before);
    assert.deepEqual([...lines].sort(), [...expected].sort());
    assert.equal(await H.run("return location.href;"), "quelvar-app://localhost/index.html");
    assert.equal(quelvarWindows().length, 1);
  });
}
