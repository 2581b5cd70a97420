// The raw body as scripts read it: when it is JSON apart from templates still unresolved, those
// templates become JSON strings ("{{name}}"), so JSON.parse(pm.request.body.raw) works before the
// variables exist. Runs inside the sandbox's engine.
import { variableReferencePattern } from "../../../../requests/model/variables";

const placeholder = (n: number) => `__QUELVAR_SCRIPT_VARIABLE_${n}__`;

export function jsonSafeBody(resolved: string): string {
  const trimmed = resolved.trim();
  if (!trimmed.startsWith("{") && !trimmed.startsWith("[")) return resolved;
  const templates: string[] = [];
  let out = "";
  let inString = false;
  let last = 0;
  const pattern = variableReferencePattern();
  // Walk the text once, knowing at every template whether it sits inside a JSON string.
  for (let match = pattern.exec(resolved); match; match = pattern.exec(resolved)) {
    for (let i = last; i < match.index; i++) {
      const ch = resolved[i];
      if (ch === "\\" && inString) i++;
      else if (ch === '"') inString = !inString;
    }
    const name = placeholder(templates.length);
    templates.push(match[0].replace(/\s+/g, ""));
    out += resolved.slice(last, match.index) + (inString ? name : `"${name}"`);
    last = match.index + match[0].length;
  }
  if (templates.length === 0) return resolved;
  out += resolved.slice(last);
  try {
    JSON.parse(out);
  } catch {
    return resolved;
  }
  templates.forEach((template, n) => {
    const quoted = `"${placeholder(n)}"`;
    const json = JSON.stringify(template);
    out = out.includes(quoted) ? out.replace(quoted, () => json) : out.replace(placeholder(n), () => json.slice(1, -1));
  });
  return out;
}
