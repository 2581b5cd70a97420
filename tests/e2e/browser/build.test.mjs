// The shared build's placeholders: a run's values replace every one of them wherever the build
// wrote it, and a value that could end the string it lands in is refused.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { placeholders, withInputs } from "./build.mjs";

const values = {
  QUELVAR_CLOUD_API_URL: "http://127.0.0.1:4101/",
  QUELVAR_TURNSTILE_SCRIPT_URL: "http://127.0.0.1:4100/__standin/turnstile.js?render=explicit",
  QUELVAR_WEB_APP_ORIGIN: "https://app.quelvar.example",
  QUELVAR_ANALYTICS_GTAG_URL: "http://127.0.0.1:4102/analytics/gtag.js?id=G-LOOPBACK1",
  QUELVAR_ANALYTICS_CLARITY_URL: "http://127.0.0.1:4102/analytics/clarity.js",
};

describe("withInputs", () => {
  it("writes each value over its placeholder, also inside longer strings and more than once", () => {
    const p = placeholders;
    const text = `const a={cloud:"${p.QUELVAR_CLOUD_API_URL}",web:"${p.QUELVAR_WEB_APP_ORIGIN}"};` +
      `x(\`${p.QUELVAR_WEB_APP_ORIGIN}/privacy\`,'${p.QUELVAR_TURNSTILE_SCRIPT_URL}');` +
      `y("${p.QUELVAR_ANALYTICS_GTAG_URL}","${p.QUELVAR_ANALYTICS_CLARITY_URL}","${p.QUELVAR_CLOUD_API_URL}")`;
    assert.equal(
      withInputs(text, values),
      `const a={cloud:"http://127.0.0.1:4101/",web:"https://app.quelvar.example"};` +
        "x(`https://app.quelvar.example/privacy`,'http://127.0.0.1:4100/__standin/turnstile.js?render=explicit');" +
        `y("http://127.0.0.1:4102/analytics/gtag.js?id=G-LOOPBACK1","http://127.0.0.1:4102/analytics/clarity.js","http://127.0.0.1:4101/")`,
    );
  });

  it("leaves a text without placeholders as it is", () => {
    assert.equal(withInputs("body { color: teal; }", values), "body { color: teal; }");
  });

  const refused = [
    ["a quote", 'http://x/"+alert(1)+"'],
    ["an apostrophe", "http://x/'"],
    ["a backtick", "http://x/`"],
    ["a template's dollar", "http://x/${y}"],
    ["a backslash", "http://x/\\"],
    ["a line end", "http://x/\n"],
    ["a tag", "http://x/</script>"],
    ["nothing", ""],
    ["no value", undefined],
  ];
  for (const [what, value] of refused) {
    it(`refuses a value with ${what}, naming the input`, () => {
      assert.throws(() => withInputs("", { ...values, QUELVAR_WEB_APP_ORIGIN: value }), /build input QUELVAR_WEB_APP_ORIGIN cannot be written/);
    });
  }
});
