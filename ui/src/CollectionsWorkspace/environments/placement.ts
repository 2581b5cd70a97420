// Where the variable popover opens: centred on the click and kept inside the window, below the
// click unless the room below is too small for it and the room above is larger.
export interface Placement {
  left: number;
  width: number;
  minHeight: number;
  /** Below the click: the popover's top edge, from the window's top. */
  top?: number;
  /** Above the click: its bottom edge, from the window's bottom (CSS `bottom`). */
  bottom?: number;
}

const margin = 16;
const gap = 14;

export function popoverPlacement(click: { x: number; y: number }, windowSize: { width: number; height: number }): Placement {
  const width = Math.max(0, Math.min(360, windowSize.width - 2 * margin));
  const minHeight = Math.min(260, Math.max(180, windowSize.height * 0.3));
  const left = Math.max(margin, Math.min(click.x - width / 2, windowSize.width - margin - width));
  const roomBelow = windowSize.height - margin - (click.y + gap);
  const roomAbove = click.y - gap - margin;
  if (roomBelow < minHeight && roomAbove > roomBelow) {
    return { left, width, minHeight, bottom: Math.max(margin, windowSize.height - (click.y - gap)) };
  }
  return { left, width, minHeight, top: Math.max(margin, Math.min(click.y + gap, windowSize.height - margin - minHeight)) };
}
