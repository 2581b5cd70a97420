// The HTML report: one self-contained page in the system's light or dark colours, tiles with the
// counts and one block per result; every inserted text is escaped.
import type { RunSummary } from "../runner/runList";
import type { RequestRunResult } from "../step/types";
import { reportText } from "./strings";

export function htmlEscape(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;").replace(/'/g, "&#39;");
}

const e = htmlEscape;

const style = `:root{color-scheme:light dark;--bg:#fff;--fg:#1d2430;--muted:#5b6472;--line:#d8dde5;--pass:#17803d;--fail:#b42318;--tile:#f4f6f9}
@media (prefers-color-scheme:dark){:root{--bg:#14181f;--fg:#e6e9ef;--muted:#a1a9b6;--line:#2c333e;--pass:#4cc47a;--fail:#f07468;--tile:#1c222b}}
body{margin:0;padding:24px;background:var(--bg);color:var(--fg);font:14px/1.45 system-ui,sans-serif}
h1{font-size:20px;margin:0 0 4px}.meta{color:var(--muted);margin-bottom:16px}
.tiles{display:flex;gap:12px;flex-wrap:wrap;margin-bottom:20px}.tile{background:var(--tile);border:1px solid var(--line);border-radius:8px;padding:10px 16px;min-width:120px}
.tile b{display:block;font-size:20px}details{border:1px solid var(--line);border-radius:8px;margin:8px 0;padding:8px 12px}
summary{cursor:pointer}.pass{color:var(--pass)}.fail{color:var(--fail)}pre{white-space:pre-wrap;word-break:break-word;background:var(--tile);padding:8px;border-radius:6px}
h3{font-size:13px;margin:10px 0 4px;color:var(--muted)}ul{margin:0;padding-left:18px}`;

function prettyBody(body: string): string {
  try {
    return JSON.stringify(JSON.parse(body), null, 2);
  } catch {
    return body;
  }
}

const headerList = (headers: ReadonlyArray<{ name: string; value: string }>) => `<pre>${e(headers.map((h) => `${h.name}: ${h.value}`).join("\n"))}</pre>`;

function block(r: RequestRunResult, manyIterations: boolean): string {
  const passed = r.status === "passed";
  const status = r.error && r.statusCode === 0 ? r.error.code : r.statusText === "" ? String(r.statusCode) : `${r.statusCode} ${r.statusText}`;
  const facts = [status, ...(r.attempts ? [reportText.attempts(r.attempts)] : []), `${Math.round(r.durationMs)} ms`].join(" · ");
  const parts: string[] = [];
  if (r.error) parts.push(`<h3>${reportText.error}</h3><pre>${e(`${r.error.code}: ${r.error.message}`)}</pre>`);
  if (r.tests.length > 0) {
    parts.push(`<h3>${reportText.tests}</h3><ul>${r.tests.map((t) => `<li class="${t.passed ? "pass" : "fail"}">${t.passed ? "✓" : "✗"} ${e(t.name)}${t.detail ? ` — ${e(t.detail)}` : ""}</li>`).join("")}</ul>`);
  }
  if (r.warnings.length > 0) parts.push(`<h3>${reportText.warnings}</h3><ul>${r.warnings.map((w) => `<li>${e(w)}</li>`).join("")}</ul>`);
  if (r.requestHeaders.length > 0) parts.push(`<h3>${reportText.requestHeaders}</h3>${headerList(r.requestHeaders)}`);
  if (r.response) {
    if (r.response.headers.length > 0) parts.push(`<h3>${reportText.responseHeaders}</h3>${headerList(r.response.headers)}`);
    parts.push(`<h3>${reportText.responseBody}${r.response.truncated ? reportText.truncated : ""}</h3><pre>${e(prettyBody(r.response.body))}</pre>`);
  }
  if (r.console.length > 0) parts.push(`<h3>${reportText.console}</h3><pre>${e(r.console.map((l) => `[${l.level}] ${l.message}`).join("\n"))}</pre>`);
  const mark = passed ? '<span class="pass">✓</span>' : '<span class="fail">✗</span>';
  const iteration = manyIterations ? ` #${r.iteration}` : "";
  return `<details${passed ? "" : " open"}><summary>${mark}${iteration} ${e(r.path)} — ${e(r.method)} ${e(r.url)} — ${e(facts)}</summary>${parts.join("")}</details>`;
}

export function htmlReport(summary: RunSummary, at: Date, generator: string = reportText.generator): string {
  const ok = summary.failed === 0 && summary.errors === 0;
  const many = summary.iterations > 1;
  const meta = [
    ...(summary.environment !== "none" ? [reportText.environment(summary.environment)] : []),
    ...(many ? [reportText.iterations(summary.iterations)] : []),
    `${summary.durationMs} ms`,
    ...(summary.stoppedEarly ? [reportText.stoppedEarly] : []),
    reportText.generated(at.toISOString(), generator),
  ].join(" · ");
  const allTests = summary.tests.passed + summary.tests.failed;
  const tiles = [
    [`${summary.passed}/${summary.total}`, reportText.requestsPassed],
    [String(summary.failed), reportText.failed],
    [String(summary.errors), reportText.errors],
    [`${summary.tests.passed}/${allTests}`, reportText.testsPassed],
  ]
    .map(([n, label]) => `<div class="tile"><b>${e(n)}</b>${e(label)}</div>`)
    .join("");
  return `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>${e(reportText.title(summary.target))}</title><style>${style}</style></head>
<body><h1><span class="${ok ? "pass" : "fail"}">${ok ? "✓" : "✗"}</span> ${e(summary.target)}</h1>
<div class="meta">${e(meta)}</div><div class="tiles">${tiles}</div>
${summary.results.map((r) => block(r, many)).join("\n")}
</body></html>
`;
}
