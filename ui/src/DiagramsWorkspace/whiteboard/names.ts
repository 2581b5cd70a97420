// A whiteboard's download name: the diagram name in the routes' slug form, "whiteboard" when
// nothing is left, and the kind's ending.
import { slug } from "../../CollectionsWorkspace/routes";

export function whiteboardFileName(name: string, kind: "excalidraw" | "png" | "svg"): string {
  return `${slug(name) || "whiteboard"}.${kind}`;
}
