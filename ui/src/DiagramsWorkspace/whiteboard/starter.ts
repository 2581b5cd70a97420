// The scene a new whiteboard starts with: a heading, a client calling an API that reads a
// database, and a hint on how to draw.
import type { ExcalidrawElementSkeleton } from "@excalidraw/excalidraw/data/transform";
import { whiteboardTexts } from "../strings";

/** The default style of new shapes: no roughness, rounded corners, a dark line. */
export const defaultStyle = { roughness: 0, roundness: { type: 3 }, strokeColor: "#1e1e1e" } as const;

export function starterSkeleton(): ExcalidrawElementSkeleton[] {
  const box = (id: string, type: "rectangle" | "ellipse", x: number, text: string): ExcalidrawElementSkeleton => ({
    id,
    type,
    x,
    y: 0,
    width: 160,
    height: 72,
    ...defaultStyle,
    label: { text },
  });
  const arrow = (from: string, to: string, x: number, text: string): ExcalidrawElementSkeleton => ({
    type: "arrow",
    x,
    y: 36,
    width: 120,
    height: 0,
    ...defaultStyle,
    roundness: null,
    start: { id: from },
    end: { id: to },
    label: { text },
  });
  return [
    { type: "text", x: 0, y: -96, text: whiteboardTexts.starterHeading, fontSize: 28, strokeColor: defaultStyle.strokeColor },
    box("client", "rectangle", 0, "Client"),
    box("api", "rectangle", 280, "API"),
    box("database", "ellipse", 560, "Database"),
    arrow("client", "api", 160, "HTTPS"),
    arrow("api", "database", 440, "SQL"),
    { type: "text", x: 0, y: 120, text: whiteboardTexts.starterHint, fontSize: 16, strokeColor: "#64748b" },
  ];
}
