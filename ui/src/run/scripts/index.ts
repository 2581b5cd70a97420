// The script runtime: phases of user scripts run in a QuickJS sandbox in a worker, the test
// results read from their console, and the runtime's error.
export { createScriptSandbox, scriptDeadlineMs, type ScriptSandbox, type ScriptRunInput, type ScriptRunOutput, type SandboxOptions } from "./sandbox";
export { testsFromConsole, type ScriptTestResult } from "./consoleTests";
export { ScriptRuntimeError, numberedCode } from "./error";
export { collectUnits, type RequestScripts } from "./units";
export { phaseLabels } from "./strings";
export type { ConsoleLine, ScriptPhase, ScriptUnit, ScriptableRequest, ScriptHeader } from "./sandbox/protocol";
