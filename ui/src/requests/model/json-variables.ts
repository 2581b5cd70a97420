// Pretty-printing JSON that holds variable references, such as `{"id": {{userId}}}`, which is not
// JSON until the references are resolved.
import { variableReferencePattern } from "./variables";

const placeholderPrefix = "__QUELVAR_VARIABLE_";

interface Found {
  start: number;
  end: number;
  reference: string;
  quoted: boolean;
}

const referenceSource = variableReferencePattern().source;
const wholeReference = new RegExp(`^${referenceSource}$`);
const referenceHere = new RegExp(referenceSource, "y");

/** The references outside string literals, and those that are a whole string literal by
 *  themselves; a reference inside a longer string is plain text and stays as it is. */
function references(text: string): Found[] {
  const found: Found[] = [];
  let i = 0;
  while (i < text.length) {
    if (text[i] === '"') {
      let close = i + 1;
      while (close < text.length && text[close] !== '"') close += text[close] === "\\" ? 2 : 1;
      const content = text.slice(i + 1, close);
      if (close < text.length && wholeReference.test(content)) {
        found.push({ start: i + 1, end: close, reference: content, quoted: true });
      }
      i = close + 1;
      continue;
    }
    referenceHere.lastIndex = i;
    const match = referenceHere.exec(text);
    if (match !== null) {
      found.push({ start: i, end: i + match[0].length, reference: match[0], quoted: false });
      i += match[0].length;
    } else i++;
  }
  return found;
}

/** The text with each reference that stands for a JSON value replaced by a placeholder string,
 *  so it parses as JSON when the rest does. */
export function withPlaceholders(text: string): { text: string; found: Found[] } {
  const found = references(text);
  let prepared = "";
  let last = 0;
  found.forEach((ref, index) => {
    const placeholder = `${placeholderPrefix}${index}__`;
    prepared += text.slice(last, ref.start) + (ref.quoted ? placeholder : JSON.stringify(placeholder));
    last = ref.end;
  });
  return { text: prepared + text.slice(last), found };
}

/** Two-space JSON; throws the parse error, and the caller keeps the text as it was. */
export function prettyJsonWithVariables(text: string): string {
  if (text.trim() === "") return text;
  const prepared = withPlaceholders(text);
  let pretty = JSON.stringify(JSON.parse(prepared.text), null, 2);
  prepared.found.forEach((ref, index) => {
    const placeholder = JSON.stringify(`${placeholderPrefix}${index}__`);
    const back = ref.quoted ? JSON.stringify(ref.reference.replace(/\s+/g, "")) : ref.reference;
    pretty = pretty.split(placeholder).join(back);
  });
  return pretty;
}
