// The JUnit XML report: one test suite per result, test cases for its tests, its error or its
// status; text cleaned of characters XML cannot hold and escaped.
import type { RequestRunResult } from "../step/types";
import type { RunSummary } from "../runner/runList";

// Control characters other than tab, LF and CR, and U+FFFE / U+FFFF.
// eslint-disable-next-line no-control-regex
const unusable = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/g;

export function xmlText(text: string): string {
  return text.replace(unusable, "").replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

export function xmlAttribute(text: string): string {
  return xmlText(text).replace(/"/g, "&quot;").replace(/\r/g, "&#13;").replace(/\n/g, "&#10;");
}

const seconds = (ms: number) => (Math.max(0, ms) / 1000).toFixed(3);
const firstLine = (text: string) => text.split(/\r\n|\r|\n/)[0];
const attrs = (pairs: Record<string, string | number>) =>
  Object.entries(pairs)
    .map(([k, v]) => ` ${k}="${xmlAttribute(String(v))}"`)
    .join("");

function statusWords(r: RequestRunResult): string {
  return r.statusText === "" ? String(r.statusCode) : `${r.statusCode} ${r.statusText}`;
}

function cases(r: RequestRunResult, classname: string): { xml: string[]; tests: number; failures: number; errors: number } {
  const out: string[] = [];
  const target = `${r.method} ${r.url}`;
  const errorElement = (e: NonNullable<RequestRunResult["error"]>) => `      <error${attrs({ type: e.code, message: firstLine(e.message) })}>${xmlText(e.message)}</error>`;
  if (r.tests.length === 0 && r.error) {
    out.push(`    <testcase${attrs({ name: target, classname, time: seconds(r.durationMs) })}>`, errorElement(r.error), "    </testcase>");
    return { xml: out, tests: 1, failures: 0, errors: 1 };
  }
  if (r.tests.length === 0) {
    const failing = r.status === "failed";
    out.push(`    <testcase${attrs({ name: `${target} returns a status below 400`, classname, time: seconds(r.durationMs) })}>`);
    if (failing) out.push(`      <failure${attrs({ type: "status", message: `Got ${statusWords(r)}` })}>${xmlText(`Got ${statusWords(r)}`)}</failure>`);
    out.push("    </testcase>");
    return { xml: out, tests: 1, failures: failing ? 1 : 0, errors: 0 };
  }
  const each = seconds(r.durationMs / r.tests.length);
  let failures = 0;
  for (const t of r.tests) {
    out.push(`    <testcase${attrs({ name: t.name, classname, time: each })}>`);
    if (!t.passed) {
      failures += 1;
      const detail = t.detail ?? "";
      out.push(`      <failure${attrs({ type: "assertion", message: detail === "" ? "Test failed" : firstLine(detail) })}>${xmlText(detail)}</failure>`);
    }
    out.push("    </testcase>");
  }
  if (r.error) out.push(`    <testcase${attrs({ name: r.error.code, classname, time: seconds(0) })}>`, errorElement(r.error), "    </testcase>");
  return { xml: out, tests: r.tests.length + (r.error ? 1 : 0), failures, errors: r.error ? 1 : 0 };
}

export function junitReport(summary: Pick<RunSummary, "target" | "durationMs" | "iterations" | "results">, name?: string): string {
  const suites: string[] = [];
  let [tests, failures, errors] = [0, 0, 0];
  summary.results.forEach((r, index) => {
    const classname = r.path.replace(/\//g, ".");
    const c = cases(r, classname);
    tests += c.tests;
    failures += c.failures;
    errors += c.errors;
    const suiteName = summary.iterations > 1 ? `${r.path} (iteration ${r.iteration})` : r.path;
    suites.push(`  <testsuite${attrs({ name: suiteName, id: index, tests: c.tests, failures: c.failures, errors: c.errors, time: seconds(r.durationMs) })}>`);
    suites.push(`    <properties>`);
    for (const [k, v] of [["method", r.method], ["url", r.url], ["statusCode", String(r.statusCode)]]) suites.push(`      <property${attrs({ name: k, value: v })}/>`);
    suites.push(`    </properties>`);
    suites.push(...c.xml);
    if (r.console.length > 0) {
      const lines = r.console.map((l) => `[${l.level}] ${l.message}${l.detail ? ` ${l.detail}` : ""}`);
      suites.push(`    <system-out>${xmlText(lines.join("\n"))}</system-out>`);
    }
    suites.push("  </testsuite>");
  });
  const head = `<testsuites${attrs({ name: name ?? summary.target, tests, failures, errors, time: seconds(summary.durationMs) })}>`;
  return ['<?xml version="1.0" encoding="UTF-8"?>', head, ...suites, "</testsuites>", ""].join("\n");
}
