// One stack of close actions for every open dialog and popover: Escape closes only the most
// recently opened one, and never while an input method is composing text.
import { useEffect, useLayoutEffect, useRef } from "react";

const stack: Array<{ close: () => void }> = [];
let installed = false;

function onKeyDown(event: KeyboardEvent): void {
  if (event.key !== "Escape" || event.defaultPrevented || event.isComposing || event.keyCode === 229) return;
  const top = stack[stack.length - 1];
  if (!top) return;
  event.preventDefault();
  event.stopPropagation();
  top.close();
}

function install(): void {
  if (installed || typeof window === "undefined") return;
  installed = true;
  window.addEventListener("keydown", onKeyDown);
}

/** Registers a close action; the returned function removes it again. */
export function pushEscape(close: () => void): () => void {
  install();
  const entry = { close };
  stack.push(entry);
  return () => {
    const at = stack.indexOf(entry);
    if (at >= 0) stack.splice(at, 1);
  };
}

/** Keeps a close action on the stack while `open` holds. */
export function useEscape(open: boolean, close: () => void): void {
  const latest = useRef(close);
  useEffect(() => {
    latest.current = close;
  });
  // At commit, so Escape reaches whatever is already on screen.
  useLayoutEffect(() => (open ? pushEscape(() => latest.current()) : undefined), [open]);
}
