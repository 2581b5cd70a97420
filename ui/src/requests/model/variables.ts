// The variable reference as stored texts write it: "{{", optional blanks, a name of letters, digits,
// "_", ".", "-" or "$", optional blanks, "}}".

const referenceSource = String.raw`\{\{\s*([A-Za-z0-9_.$-]+)\s*\}\}`;

/** A fresh global expression for every use, so callers never share `lastIndex`. */
export function variableReferencePattern(): RegExp {
  return new RegExp(referenceSource, "g");
}

export function hasVariableReference(text: string): boolean {
  return new RegExp(referenceSource).test(text);
}
