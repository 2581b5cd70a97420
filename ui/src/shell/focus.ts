// Keeping the keyboard inside a modal dialog: Tab and Shift+Tab cycle through its controls, and
// focus that lands behind the topmost dialog goes back into it. Escape stays with the Escape stack.
import { useLayoutEffect, type RefObject } from "react";

const focusableSelector = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type='hidden'])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]:not([tabindex='-1'])",
].join(", ");

/** The controls of a container that Tab reaches, in document order. */
export function focusables(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(focusableSelector)];
}

// The open modal dialogs, the most recent last; only it keeps the focus.
const trapped: HTMLElement[] = [];

function onFocusIn(event: FocusEvent): void {
  const top = trapped[trapped.length - 1];
  if (!top || !(event.target instanceof Node) || top.contains(event.target)) return;
  (focusables(top)[0] ?? top).focus();
}

/** Traps the keyboard in `ref`'s element while it is mounted. */
export function useFocusTrap(ref: RefObject<HTMLElement | null>): void {
  // At commit, so the first key pressed in the dialog is already kept in it.
  useLayoutEffect(() => {
    const box = ref.current;
    if (!box) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Tab" || event.defaultPrevented) return;
      const items = focusables(box);
      if (items.length === 0) {
        event.preventDefault();
        return;
      }
      const first = items[0];
      const last = items[items.length - 1];
      const active = document.activeElement;
      const inside = active instanceof Node && box.contains(active);
      if (event.shiftKey && (active === first || !inside)) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && (active === last || !inside)) {
        event.preventDefault();
        first.focus();
      }
    };
    trapped.push(box);
    if (trapped.length === 1) document.addEventListener("focusin", onFocusIn);
    box.addEventListener("keydown", onKeyDown);
    return () => {
      box.removeEventListener("keydown", onKeyDown);
      const at = trapped.indexOf(box);
      if (at >= 0) trapped.splice(at, 1);
      if (trapped.length === 0) document.removeEventListener("focusin", onFocusIn);
    };
  }, [ref]);
}
