// The workspace's sections, and when its side panels start narrow. Pure.
export const sections = ["printers", "dashboard", "viewer", "designLab", "settings"] as const;
export type Section = (typeof sections)[number];

/** Sections that show the selected printer, and the printer list while none is selected. */
export const needsPrinter: ReadonlySet<Section> = new Set<Section>(["dashboard", "viewer"]);

export const compactWindow = { width: 1720, height: 820 } as const;

/** Navigation and inspector start narrow ("mini") on windows of at most 1720 × 820 pixels. */
export function startsMini(width: number, height: number): boolean {
  return width <= compactWindow.width && height <= compactWindow.height;
}

export const sectionIcons: Record<Section, string> = {
  printers: "M6 9V4h12v5M5 9h14v7H5zM8 14h8v6H8z",
  dashboard: "M4 4h7v7H4zM13 4h7v4h-7zM13 10h7v10h-7zM4 13h7v7H4z",
  viewer: "M12 3l8 4.5v9L12 21l-8-4.5v-9zM12 12l8-4.5M12 12v9M12 12L4 7.5",
  designLab: "M9 3h6M10 3v6l-5 9a2 2 0 0 0 2 3h10a2 2 0 0 0 2-3l-5-9V3",
  settings: "M12 9a3 3 0 1 0 0 6 3 3 0 0 0 0-6zM12 2v3M12 19v3M2 12h3M19 12h3",
};
