// A modal's own root over the page: mounted at once and removed once, after the current event (so
// React is not torn down inside its own handler), the focus going back where it was.
import type { ReactNode } from "react";
import { createRoot } from "react-dom/client";

/** Shows `content` in a new root with `className`; the returned function removes it (once). */
export function openOverlay(className: string, content: ReactNode): () => void {
  const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  const host = document.createElement("div");
  host.className = className;
  document.body.appendChild(host);
  const root = createRoot(host);
  let closed = false;
  root.render(content);
  return () => {
    if (closed) return;
    closed = true;
    queueMicrotask(() => {
      root.unmount();
      host.remove();
      previous?.focus();
    });
  };
}
