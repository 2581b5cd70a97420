// The run engine's user-facing texts: assertion labels, evaluation and AI check messages, and the
// prompt the AI check sends, kept in one place.

export const sourceLabels = {
  status: { result: "Status code", editor: "Status code" },
  header: { result: "Header", editor: "Header" },
  body: { result: "Body", editor: "Body text" },
  json: { result: "JSON", editor: "JSON body" },
  duration: { result: "Response time", editor: "Response time (ms)" },
  size: { result: "Response size", editor: "Size (bytes)" },
  ai: { result: "AI check", editor: "AI check" },
} as const;

export const operatorLabels = {
  equals: { result: "equals", editor: "equals" },
  notEquals: { result: "does not equal", editor: "does not equal" },
  contains: { result: "contains", editor: "contains" },
  notContains: { result: "does not contain", editor: "does not contain" },
  exists: { result: "exists", editor: "exists" },
  notExists: { result: "does not exist", editor: "does not exist" },
  lessThan: { result: "is less than", editor: "less than" },
  lessThanOrEqual: { result: "is at most", editor: "at most" },
  greaterThan: { result: "is greater than", editor: "greater than" },
  greaterThanOrEqual: { result: "is at least", editor: "at least" },
  matches: { result: "matches", editor: "matches regex" },
  isType: { result: "is of type", editor: "is type" },
  jsonSchema: { result: "matches schema", editor: "matches JSON schema" },
  satisfies: { result: "satisfies", editor: "satisfies" },
} as const;

export const assertionTexts = {
  noHeaderName: "No header name given.",
  bodyNotJson: "The response body is not JSON.",
  unreadablePath: (path: string) => `"${path}" is not a JSON path this runner reads (use $.a.b[0] or a.b).`,
  aiOutsideJudge: "AI checks run with a local AI model on Send and in collection runs in the Quelvar app and CLI.",
  missing: "The value is missing from the response.",
  cannotCompare: (actual: string, expected: string) => `Cannot compare "${actual}" with "${expected}" as numbers.`,
  invalidPattern: (pattern: string) => `"${pattern}" is not a valid regular expression.`,
  wrongType: (expected: string, type: string) => `Expected type ${expected}, got ${type}.`,
  schemaNotJson: "The schema is not valid JSON.",
  valueNotJson: "The value is not JSON.",
  unknownOperator: (name: string) => `Unknown operator ${name}.`,
  expectedNoValue: (actual: string) => `Expected no value, got ${actual}.`,
  expectedGot: (operator: string, expected: string, actual: string) => `Expected ${operator} "${expected}", got "${actual}".`,
  couldNotEvaluate: (message: string) => `The check could not run: ${message}`,
};

export const schemaTexts = {
  notAllowed: (loc: string) => `${loc} is not allowed.`,
  wrongType: (loc: string, types: readonly string[], type: string) => `${loc} should be ${types.join(" or ")}, got ${type}.`,
  notInEnum: (loc: string) => `${loc} is not one of the allowed values.`,
  notConst: (loc: string, json: string) => `${loc} should be ${json}.`,
  tooShort: (loc: string, n: number) => `${loc} is shorter than ${n}.`,
  tooLong: (loc: string, n: number) => `${loc} is longer than ${n}.`,
  noMatch: (loc: string, pattern: string) => `${loc} does not match ${pattern}.`,
  badPattern: (loc: string) => `${loc}: invalid pattern in schema.`,
  belowMinimum: (loc: string, n: number) => `${loc} is below ${n}.`,
  aboveMaximum: (loc: string, n: number) => `${loc} is above ${n}.`,
  tooFewItems: (loc: string, n: number) => `${loc} has fewer than ${n} items.`,
  tooManyItems: (loc: string, n: number) => `${loc} has more than ${n} items.`,
  required: (loc: string, key: string) => `${loc}.${key} is required.`,
};

export const nameTexts = {
  aiCheck: "AI check",
  noCriterion: "(no criterion)",
  noJsonPath: "$",
  noHeader: "?",
};

export const aiTexts = {
  noCriterion: "Describe what the response must satisfy.",
  noJudge:
    "No local AI model is set up. In the app: Settings → Profile → Local AI (or Local in the Tests / Flows AI panel). In the CLI: --ai-url and --ai-model, or QUELVAR_AI_URL and QUELVAR_AI_MODEL.",
  bodyNotJson: "The response body is not JSON, so the JSON path cannot be read. Clear the path to judge the whole body.",
  nothingAt: (path: string) => `Nothing at ${path} in the response.`,
  noVerdict: (start: string) => `The model did not answer with a verdict: ${start === "" ? "(empty answer)" : start}`,
  meets: "Meets the criterion.",
  doesNotMeet: "Does not meet the criterion.",
  couldNotRun: (message: string) => `AI check could not run: ${message}`,
  system:
    'You check API responses for an API testing tool. You get a criterion and a response. Decide strictly whether the response meets the criterion. Judge only what the response shows; do not guess. If the criterion cannot be checked from the response, fail it. Reply with JSON only: {"pass": true|false, "reason": "one short sentence"}.',
  criterionLine: (criterion: string) => `Criterion: ${criterion}`,
  requestLine: (method: string, url: string) => `Request: ${method} ${url}`,
  statusLine: (code: number) => `Status: ${code}`,
  responseLine: "Response:",
  quotes: '"""',
  cut: (total: number) => `\n… [cut, ${total} characters in total]`,
};
