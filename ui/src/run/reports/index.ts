// Run reports: the file base name, JSON, JUnit XML and HTML texts, and the server's run record.
export { reportBaseName } from "./names";
export { jsonReport } from "./json";
export { junitReport, xmlText, xmlAttribute } from "./junit";
export { htmlReport, htmlEscape } from "./html";
export { runRecord, resultsJson, maxResultsBytes, type RunRecord, type RunRecordFields } from "./record";
export { reportText } from "./strings";
