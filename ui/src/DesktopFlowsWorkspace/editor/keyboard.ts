// The editor's keys: which action a key press asks for, where. Saving and running answer
// everywhere; the rest wait while the user types in a field, and canvas keys need the Builder.
export type KeyAction =
  | "shortcuts" | "save" | "run" | "run-result" | "select-tool" | "pan-tool" | "fit" | "zoom-in" | "zoom-out" | "zoom-reset"
  | "grid" | "minimap" | "palette" | "inspect-selected" | "open-focused" | "select-focused" | "delete-selected" | "edit-connection";

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

export interface KeyPlace {
  /** The key goes to a text field, a list box or a code editor. */
  typing: boolean;
  /** The Builder section is shown with a flow open. */
  canvas: boolean;
  /** A node card has the keyboard focus. */
  focusedNode: boolean;
  connectionSelected: boolean;
}

const plainKeys: Readonly<Record<string, KeyAction>> = {
  v: "select-tool",
  h: "pan-tool",
  f: "fit",
  g: "grid",
  m: "minimap",
  b: "palette",
  i: "inspect-selected",
  delete: "delete-selected",
  backspace: "delete-selected",
};

export function keyAction(press: KeyPress, place: KeyPlace): KeyAction | undefined {
  const key = press.key.toLowerCase();
  const mod = press.ctrlKey || press.metaKey;
  if (mod && !press.altKey && key === "s") return "save";
  if (mod && !press.altKey && key === "enter") return "run";
  if (place.typing || press.altKey) return undefined;
  if (!mod && (key === "?" || (press.shiftKey && key === "/"))) return "shortcuts";
  if (!mod && press.shiftKey && key === "r") return "run-result";
  if (!place.canvas) return undefined;
  if (mod) {
    if (key === "+" || key === "=") return "zoom-in";
    if (key === "-" || key === "_") return "zoom-out";
    if (key === "0") return "zoom-reset";
    return undefined;
  }
  if (key === "enter") return place.focusedNode ? "open-focused" : place.connectionSelected ? "edit-connection" : undefined;
  if (key === " ") return place.focusedNode ? "select-focused" : undefined;
  if (press.shiftKey) return undefined;
  return plainKeys[key];
}

/** Whether a key aimed at `target` is typing: text fields, list boxes, editable text, code editors. */
export function isTyping(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target.closest("input, textarea, select, [contenteditable=''], [contenteditable='true'], .cm-editor")) {
    const input = target instanceof HTMLInputElement ? target : null;
    // Buttons, boxes and switches made of inputs take no text.
    return !input || !["checkbox", "radio", "button", "submit", "range", "color", "file"].includes(input.type);
  }
  return false;
}
