// Console lines and test results: a line whose message starts "test: " is a test, the rest stay
// console lines. The run step and Send read a phase's lines through this.
import type { ConsoleLine } from "./sandbox/protocol";

export interface ScriptTestResult {
  name: string;
  passed: boolean;
  detail: string;
}

const prefix = "test: ";

export function testsFromConsole(lines: readonly ConsoleLine[]): { tests: ScriptTestResult[]; console: ConsoleLine[] } {
  const tests: ScriptTestResult[] = [];
  const rest: ConsoleLine[] = [];
  for (const line of lines) {
    if (line.message.startsWith(prefix)) tests.push({ name: line.message.slice(prefix.length), passed: line.level === "success", detail: line.detail });
    else rest.push(line);
  }
  return { tests, console: rest };
}
