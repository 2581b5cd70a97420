// The user-facing texts of contract checks: making and attaching a contract, the check's test
// names and details, the schema problems, the change report and the settings' summary.

export const contractTexts = {
  notOpenApi: "This is not an OpenAPI 3 or Swagger 2 document.",
  tooLarge: (kb: number) =>
    `The response schemas of this document take ${kb} KB, over the 1024 KB a collection can keep. Run it with the CLI's --contract option instead.`,
  unreadable: (fileName: string, reason: string) => `Could not read ${fileName} as JSON or YAML: ${reason}`,
  wrongFile: (fileName: string) => `${fileName} is not a JSON or YAML file.`,
};

export const checkTexts = {
  unmatched: (method: string, path: string) =>
    `Contract: ${method} ${path} is not in the OpenAPI document, so its response was not checked.`,
  testName: (label: string, key: string) => `Contract: ${label} → ${key}`,
  defaultKey: (code: string) => `${code} (default)`,
  noResponses: "(no responses documented)",
  noResponsesDetail: "no responses",
  undocumentedStatus: (code: string, label: string, keys: string) => `Status ${code} is not documented for ${label}; the document has ${keys}.`,
  headersExpected: (names: string[]) => `${names.length > 1 ? "headers" : "header"} ${names.join(", ")}`,
  headersMissing: (names: string[]) => `Required response header missing: ${names.join(", ")}.`,
  status: (key: string) => `status ${key}`,
  emptyBody: (code: string) => `${code}, empty body`,
  undocumentedType: (type: string, key: string, types: string[]) =>
    `Content-Type ${type} is not documented for ${key}; expected ${types.join(" or ")}.`,
  noContentType: "(no Content-Type)",
  schema: "schema",
  bodyTruncated: "body truncated",
  truncatedDetail: "The body was cut before the check, so its schema was not checked.",
  jsonExpected: "JSON matching the schema",
  notJson: "The body is not valid JSON.",
  matchesExpected: "body matches the response schema",
  matches: "matches",
  problems: (n: number) => `${n} ${n === 1 ? "problem" : "problems"}`,
  andMore: (k: number) => ` (and ${k} more)`,
};

export const schemaTexts = {
  notAllowed: (loc: string) => `${loc} is not allowed.`,
  wrongType: (loc: string, types: string[], nullable: boolean, got: string) =>
    `${loc} should be ${types.join(" or ")}${nullable ? " or null" : ""}, got ${got}.`,
  notInEnum: (loc: string, value: string, values: string[], more: boolean) =>
    `${loc} is ${value}, not one of ${values.join(", ")}${more ? ", …" : ""}.`,
  notConst: (loc: string, value: string) => `${loc} should be ${value}.`,
  tooShort: (loc: string, n: number) => `${loc} is shorter than ${n} characters.`,
  tooLong: (loc: string, n: number) => `${loc} is longer than ${n} characters.`,
  noMatch: (loc: string, pattern: string) => `${loc} does not match ${pattern}.`,
  badFormat: (loc: string, format: string, value: string) => `${loc} is not a valid ${format}: ${value}.`,
  belowMinimum: (loc: string, x: string, n: string) => `${loc} is ${x}, below the minimum ${n}.`,
  aboveMaximum: (loc: string, x: string, n: string) => `${loc} is ${x}, above the maximum ${n}.`,
  notAbove: (loc: string, x: string, n: string) => `${loc} is ${x}, should be above ${n}.`,
  notBelow: (loc: string, x: string, n: string) => `${loc} is ${x}, should be below ${n}.`,
  notMultiple: (loc: string, n: string) => `${loc} is not a multiple of ${n}.`,
  notInt32: (loc: string) => `${loc} does not fit int32.`,
  fewItems: (loc: string, k: number, n: number) => `${loc} has ${k} items, fewer than ${n}.`,
  manyItems: (loc: string, k: number, n: number) => `${loc} has ${k} items, more than ${n}.`,
  duplicateItems: (loc: string) => `${loc} has duplicate items.`,
  missing: (child: string) => `${child} is required but missing.`,
  fewProperties: (loc: string, n: number) => `${loc} has fewer than ${n} properties.`,
  manyProperties: (loc: string, n: number) => `${loc} has more than ${n} properties.`,
  writeOnly: (child: string) => `${child} is writeOnly and should not be in a response.`,
  additional: (child: string) => `${child} is not allowed (additionalProperties is false).`,
  noAnyOf: (loc: string, hint: string) => `${loc} matches none of the anyOf schemas${hint}.`,
  noOneOf: (loc: string, hint: string) => `${loc} matches none of the oneOf schemas${hint}.`,
  manyOneOf: (loc: string, m: number) => `${loc} matches ${m} of the oneOf schemas; it should match exactly one.`,
  not: (loc: string) => `${loc} matches a schema it must not match.`,
  hint: (problem: string) => ` (closest: ${problem})`,
};

export const compareTexts = {
  oldNotOpenApi: "The old version is not an OpenAPI 3 or Swagger 2 document.",
  newNotOpenApi: "The new version is not an OpenAPI 3 or Swagger 2 document.",
  removed: "removed",
  removedDeprecated: "removed (was deprecated)",
  newOperation: "new operation",
  nowDeprecated: "is now deprecated",
  nowRequires: (schemes: string, was: string) => `now requires ${schemes}${was !== "" ? ` (was ${was})` : ""}`,
  nowRequired: "is now required",
  newRequiredParameter: "new required parameter",
  newOptionalParameter: "new optional parameter",
  newRequiredBody: "new required request body",
  newOptionalBody: "new optional request body",
  noLongerAccepts: (what: string) => `no longer accepts ${what}`,
  nowAlsoAccepts: (what: string) => `now also accepts ${what}`,
  newResponse: "new response",
  noLongerReturns: (what: string) => `no longer returns ${what}`,
  notAlwaysReturned: "is no longer always returned",
  typeChanged: (a: string, b: string) => `type changed from ${a} to ${b}`,
  noNull: "no longer accepts null",
  mayBeNull: "may now be null",
  onlyAccepts: (values: string) => `now only accepts ${values}`,
  noLongerLimited: "is no longer limited to a list of values",
  mayReturn: (what: string) => `may now return ${what}`,
  formatChanged: (a: string, b: string) => `format changed from ${a} to ${b}`,
  mustMatch: (pattern: string) => `must now match ${pattern}`,
  limitAdded: (limit: string, n: string) => `${limit} added → ${n}`,
  limitChanged: (limit: string, a: string, b: string) => `${limit} changed from ${a} → ${b}`,
  removedFromResponse: "removed from the response",
  removedClosed: "removed, and other fields are not allowed",
  removedFromRequest: "removed from the request",
  newRequiredField: "new required field",
  newField: "new field",
  closed: "no longer accepts fields it does not list",
  none: "none",
};

export const summaryTexts = {
  breaking: (n: number) => `${n} breaking change(s) for clients`,
  noBreaking: "No breaking changes",
  onlyAdditions: "No breaking changes: only additions",
  noChanges: "No changes in the documented responses",
  counts: (w: number, i: number) => `${w} warning(s), ${i} other change(s) since the attached version`,
  more: (n: number) => `…and ${n} more. The CLI lists them all: quelvar openapi diff OLD NEW.`,
  change: (operation: string, location: string, message: string) => `${operation}: ${location !== "" ? `${location} ` : ""}${message}`,
};

export const panelTexts = {
  heading: "API contract",
  intro: "Responses of this collection's requests are checked against this OpenAPI or Swagger document when they run or are sent.",
  none: "No contract attached. Attach an OpenAPI 3 or Swagger 2 document (JSON or YAML).",
  source: "Document",
  savedAt: "Attached",
  enabled: "Check responses against the contract",
  attach: "Attach document",
  replace: "Attach a new version",
  saving: "Saving the contract…",
  changesHeading: "What changed for clients",
  readOnly: "You can read this collection's contract but not change it.",
};
