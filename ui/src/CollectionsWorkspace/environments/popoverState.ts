// The variable popover that is open, if any: the name clicked, where, and for which request.
import { create } from "zustand";

export interface PopoverTarget {
  name: string;
  at: { x: number; y: number };
  requestId: string;
}

export const usePopover = create<{ target: PopoverTarget | null }>(() => ({ target: null }));

export function openPopover(target: PopoverTarget): void {
  usePopover.setState({ target });
}

export function closePopover(): void {
  usePopover.setState({ target: null });
}
