// The workspace's keyboard shortcuts: one document-wide handler, the list of keys in the order the
// shortcuts dialog shows them, and one registration point for what each key does.
import { isApplePlatform, isEditableTarget } from "../shell/history";
import { shortcutTexts } from "./strings";

export type ShortcutId = "search" | "url" | "send" | "clone" | "save" | "variables" | "diagnostics";

interface Combo {
  shift: boolean;
  key: string;
}

/** Every Mod key of the workspace; "send" and "variables" act once their issues register them. */
export const modShortcuts: ReadonlyArray<{ id: ShortcutId; combo: Combo; label: string }> = [
  { id: "search", combo: { shift: false, key: "k" }, label: shortcutTexts.search },
  { id: "url", combo: { shift: false, key: "l" }, label: shortcutTexts.url },
  { id: "send", combo: { shift: false, key: "enter" }, label: shortcutTexts.send },
  { id: "clone", combo: { shift: false, key: "d" }, label: shortcutTexts.clone },
  { id: "save", combo: { shift: false, key: "s" }, label: shortcutTexts.save },
  { id: "variables", combo: { shift: true, key: "v" }, label: shortcutTexts.variables },
  { id: "diagnostics", combo: { shift: true, key: "d" }, label: shortcutTexts.diagnostics },
];

const actions = new Map<ShortcutId, () => void>();

/** What a key does; the returned function takes it back (when it is still this one). */
export function registerShortcut(id: ShortcutId, run: () => void): () => void {
  actions.set(id, run);
  return () => {
    if (actions.get(id) === run) actions.delete(id);
  };
}

/** Apple platforms use Cmd, known from the platform or the user-agent text. */
export function usesCmd(platform: string, userAgent: string): boolean {
  return isApplePlatform(platform) || isApplePlatform(userAgent);
}

export function modName(cmd: boolean): string {
  return cmd ? "Cmd" : "Ctrl";
}

/** "Cmd K", "Ctrl Shift D", "Ctrl Enter". */
export function comboText(cmd: boolean, combo: Combo): string {
  const key = combo.key === "enter" ? "Enter" : combo.key.toUpperCase();
  return [modName(cmd), ...(combo.shift ? ["Shift"] : []), key].join(" ");
}

/** Text fields, selects and editable elements keep their keys. */
export function inField(target: EventTarget | null): boolean {
  return isEditableTarget(target) || (typeof HTMLSelectElement !== "undefined" && target instanceof HTMLSelectElement);
}

export interface KeyContext {
  /** The shortcuts dialog or the cookies dialog is open: nothing else fires. */
  blocked(): boolean;
  openHelp(): void;
  /** Opens the editor tab at this index (0 to 8) of the active request. */
  openTab(index: number): void;
}

/** What a key press does; true when it was a shortcut (the press is then consumed). */
export function handleKey(event: KeyboardEvent, context: KeyContext): boolean {
  if (event.defaultPrevented || event.isComposing) return false;
  const mod = event.ctrlKey || event.metaKey;
  const field = inField(event.target);
  if (event.key === "?" && !mod && !event.altKey && !field) {
    if (!context.blocked()) context.openHelp();
    return !context.blocked();
  }
  if (context.blocked() || (field && !mod)) return false;
  if (mod && !event.altKey) {
    const key = event.key.toLowerCase();
    const found = modShortcuts.find((s) => s.combo.key === key && s.combo.shift === event.shiftKey);
    const run = found ? actions.get(found.id) : undefined;
    if (!run) return false;
    run();
    return true;
  }
  // Alt with a digit: by the key's place, as Alt changes the character on some layouts.
  const digit = /^Digit([1-9])$/.exec(event.code);
  if (event.altKey && !mod && !event.shiftKey && digit) {
    context.openTab(Number(digit[1]) - 1);
    return true;
  }
  return false;
}

let holds = 0;
/** The cookies dialog holds the shortcuts while it is open; the returned function lets go. */
export function holdShortcuts(): () => void {
  holds += 1;
  let released = false;
  return () => {
    if (released) return;
    released = true;
    holds -= 1;
  };
}

export function shortcutsHeld(): boolean {
  return holds > 0;
}
