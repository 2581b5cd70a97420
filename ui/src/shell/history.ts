// The desktop's history keys and mouse buttons: Ctrl+[ back, Ctrl+] forward (Cmd on Apple
// platforms), the mouse's back and forward buttons likewise. Keys typed into text stay text.
const plainInputTypes = new Set(["button", "checkbox", "radio", "submit"]);

export function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target instanceof HTMLElement && (target.isContentEditable || target.closest("[contenteditable=''], [contenteditable='true']"))) {
    return true;
  }
  if (target.closest(".cm-editor, .monaco-editor, [data-code-editor]")) return true;
  if (target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) return !plainInputTypes.has(target.type.toLowerCase());
  return false;
}

export function isApplePlatform(platform: string = navigator.platform): boolean {
  return /Mac|iPhone|iPad/.test(platform);
}

/** -1 back, 1 forward, 0 not a history key. */
export function historyStep(event: KeyboardEvent, apple: boolean = isApplePlatform()): -1 | 0 | 1 {
  if (event.defaultPrevented || event.altKey || event.shiftKey) return 0;
  const primary = apple ? event.metaKey : event.ctrlKey;
  const other = apple ? event.ctrlKey : event.metaKey;
  if (!primary || other) return 0;
  if (isEditableTarget(event.target)) return 0;
  if (event.key === "[" || event.code === "BracketLeft") return -1;
  if (event.key === "]" || event.code === "BracketRight") return 1;
  return 0;
}

/** Installs the keys and buttons; the returned function removes them. */
export function installHistoryKeys(): () => void {
  const onKey = (event: KeyboardEvent) => {
    const step = historyStep(event);
    if (step === 0) return;
    event.preventDefault();
    window.history.go(step);
  };
  const onMouse = (event: MouseEvent) => {
    if (event.button !== 3 && event.button !== 4) return;
    event.preventDefault();
    window.history.go(event.button === 3 ? -1 : 1);
  };
  window.addEventListener("keydown", onKey);
  window.addEventListener("mouseup", onMouse);
  return () => {
    window.removeEventListener("keydown", onKey);
    window.removeEventListener("mouseup", onMouse);
  };
}
