// One phase in a fresh QuickJS runtime and context: the memory cap, a stack limit inside the
// WebAssembly stack, each unit's deadline through the interrupt handler, the bootstrap, the units
// one after another with their pending jobs, and the capped console. No page global is reachable.
import type { QuickJSContext, QuickJSHandle, QuickJSWASMModule } from "quickjs-emscripten-core";
import cryptoJsText from "crypto-js/crypto-js.js?raw";
import momentText from "moment/min/moment.min.js?raw";
import bootstrapText from "./vm/main.ts?script-text";
import type { EngineOutcome, EnginePhase, PhaseOutput, JarWrite } from "./protocol";
import { runtimeTexts } from "../strings";

/** Below the WebAssembly build's own stack, so deep recursion throws inside the engine. */
const stackBytes = 256 * 1024;
export const consoleLineLimit = 5000;
export const testLineLimit = 10000;

// Run in a context of its own before a unit runs: QuickJS's Function glues parameters and body into
// one text, so a body such as "}); code; (function(){" would close the function and run outside it.
// A well-formed body gives back a function whose source is exactly that text; anything else is
// refused before the unit's own context sees it.
const bodyCheck = `(function () {
  const F = Function, apply = Reflect.apply, toText = Function.prototype.toString, Syntax = SyntaxError;
  return function check(code) {
    let made;
    try {
      made = F("cm", "pm", "rm", "console", "require", code);
    } catch (error) {
      return error instanceof Syntax ? "\\u0001" + String(error.message) : "escape";
    }
    return typeof made === "function" && apply(toText, made, []) === "function anonymous(cm,pm,rm,console,require\\n) {\\n" + code + "\\n}" ? "" : "escape";
  };
})()`;

export interface EngineHooks {
  /** A console line as JSON text, as soon as the script writes it. */
  line(text: string): void;
  /** A unit starts (the page's watchdog follows it). */
  unit(index: number): void;
  /** `count` random bytes. */
  random(count: number): Uint8Array;
}

class Limits {
  consoleLines = 0;
  testLines = 0;
  dropped = 0;
}

function hex(bytes: Uint8Array): string {
  let out = "";
  for (const byte of bytes) out += byte.toString(16).padStart(2, "0");
  return out;
}

export function runPhase(quickjs: QuickJSWASMModule, phase: EnginePhase, hooks: EngineHooks): EngineOutcome {
  const runtime = quickjs.newRuntime();
  const limits = new Limits();
  let deadline = Number.POSITIVE_INFINITY;
  let interrupted = false;
  runtime.setMemoryLimit(phase.memoryBytes);
  runtime.setMaxStackSize(stackBytes);
  runtime.setInterruptHandler(() => {
    if (Date.now() <= deadline) return false;
    interrupted = true;
    return true;
  });
  const context = runtime.newContext();
  const handles: QuickJSHandle[] = [];
  const keep = (handle: QuickJSHandle) => {
    handles.push(handle);
    return handle;
  };
  let unit = -1;

  const contexts: QuickJSContext[] = [];
  const fail = (error: QuickJSHandle, where: QuickJSContext = context): EngineOutcome => {
    const cause = failureCause(where, error, phase, interrupted);
    return { ok: false, unit: Math.max(unit, 0), cause, droppedLines: limits.dropped };
  };

  try {
    const sink = keep(
      context.newFunction("console", (text) => {
        const line = context.getString(text);
        const isTest = line.includes('"message":"test: ');
        if (isTest ? limits.testLines++ < testLineLimit : limits.consoleLines++ < consoleLineLimit) hooks.line(line);
        else limits.dropped++;
      }),
    );
    const random = keep(context.newFunction("random", (count) => context.newString(hex(hooks.random(Math.min(65536, Math.max(0, context.getNumber(count))))))));
    const modules = keep(context.newObject());
    context.setProp(modules, "crypto-js", keep(context.newString(cryptoJsText)));
    context.setProp(modules, "moment", keep(context.newString(momentText)));
    const hostParts = keep(context.newObject());
    context.setProp(hostParts, "console", sink);
    context.setProp(hostParts, "random", random);
    context.setProp(hostParts, "modules", modules);
    context.setProp(context.global, "__quelvarHost", hostParts);

    deadline = Date.now() + phase.deadlineMs;
    const booted = context.evalCode(bootstrapText, "bootstrap.js");
    if (booted.error) return fail(booted.error);
    const exports = keep(booted.value);
    const start = keep(context.getProp(exports, "start"));
    const runUnit = keep(context.getProp(exports, "runUnit"));
    const finish = keep(context.getProp(exports, "finish"));

    const started = context.callFunction(start, context.undefined, keep(context.newString(JSON.stringify(phase))));
    if (started.error) return fail(started.error);
    started.value.dispose();

    const checker = runtime.newContext();
    contexts.push(checker);
    const madeCheck = checker.evalCode(bodyCheck, "check.js");
    if (madeCheck.error) return fail(madeCheck.error);
    const check = keep(madeCheck.value);

    for (unit = 0; unit < phase.units.length; unit++) {
      hooks.unit(unit);
      deadline = Date.now() + phase.deadlineMs;
      const checked = checker.callFunction(check, checker.undefined, keep(checker.newString(phase.units[unit].code)));
      if (checked.error) return fail(checked.error, checker);
      const verdict = checker.getString(checked.value);
      checked.value.dispose();
      if (verdict === "escape") return { ok: false, unit, cause: runtimeTexts.bodyEscapes, droppedLines: limits.dropped };
      if (verdict !== "") return { ok: false, unit, cause: verdict.slice(1), droppedLines: limits.dropped };
      const ran = context.callFunction(runUnit, context.undefined, keep(context.newNumber(unit)));
      if (ran.error) return fail(ran.error);
      const cause = context.getString(ran.value);
      ran.value.dispose();
      if (cause !== "") return { ok: false, unit, cause: cause.slice(1), droppedLines: limits.dropped };
      // Promise callbacks of this unit settle before the next one starts, within its deadline.
      for (;;) {
        const jobs = runtime.executePendingJobs();
        if (jobs.error) {
          if (interrupted || isOutOfMemory(context, jobs.error)) return fail(jobs.error);
          jobs.error.dispose();
          continue;
        }
        if (jobs.value === 0) break;
      }
      if (interrupted) return { ok: false, unit, cause: deadlineText(phase), droppedLines: limits.dropped };
    }

    deadline = Date.now() + phase.deadlineMs;
    unit = phase.units.length - 1;
    const finished = context.callFunction(finish, context.undefined);
    if (finished.error) return fail(finished.error);
    const text = context.getString(finished.value);
    finished.value.dispose();
    const { output, jarWrites } = JSON.parse(text) as { output: PhaseOutput; jarWrites: JarWrite[] };
    return { ok: true, output, jarWrites, droppedLines: limits.dropped };
  } finally {
    for (const handle of handles.reverse()) if (handle.alive) handle.dispose();
    for (const other of contexts) other.dispose();
    context.dispose();
    runtime.dispose();
  }
}

function deadlineText(phase: EnginePhase): string {
  return runtimeTexts.deadline(phase.deadlineMs / 1000);
}

function isOutOfMemory(context: QuickJSContext, error: QuickJSHandle): boolean {
  try {
    const dumped = context.dump(error) as { message?: unknown } | undefined;
    return typeof dumped === "object" && dumped !== null && dumped.message === "out of memory";
  } catch {
    return true;
  }
}

function failureCause(context: QuickJSContext, error: QuickJSHandle, phase: EnginePhase, interrupted: boolean): string {
  try {
    if (interrupted) return deadlineText(phase);
    if (isOutOfMemory(context, error)) {
      return runtimeTexts.memory(Math.round(phase.memoryBytes / (1024 * 1024)));
    }
    const dumped = context.dump(error) as { name?: unknown; message?: unknown } | undefined;
    if (typeof dumped === "object" && dumped !== null && typeof dumped.message === "string") return dumped.message;
    return typeof dumped === "string" ? dumped : JSON.stringify(dumped) ?? String(dumped);
  } finally {
    error.dispose();
  }
}
