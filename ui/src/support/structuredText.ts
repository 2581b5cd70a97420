// JSON or YAML text read into a value, with the parser's own reason when it does not parse; the
// importers and the contract's file reader share it.
import { parse as parseYaml } from "yaml";

// The library counts the anchored node with its aliases; 101 lets a document have 100 aliases.
const yamlOptions = { maxAliasCount: 101, logLevel: "error" } as const;

export type StructuredText = { ok: true; value: unknown } | { ok: false; reason: string };

/** `text` (already trimmed) as JSON when it starts like JSON, else as YAML. */
export function parseStructuredText(text: string): StructuredText {
  try {
    if (text.startsWith("{") || text.startsWith("[")) return { ok: true, value: JSON.parse(text) };
    return { ok: true, value: parseYaml(text, yamlOptions) };
  } catch (error) {
    // The parser's own reason, without the code frame that follows its first line.
    const reason = (error instanceof Error ? error.message : String(error)).split("\n")[0].replace(/:$/, "");
    return { ok: false, reason };
  }
}
