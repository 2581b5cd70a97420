// The script editor's undo history: at most 100 states with the current text among them; an edit
// after an undo drops the states ahead of it. Pure values, so the editor keeps one in a ref.
export const historyLimit = 100;

export interface History {
  states: readonly string[];
  /** The position of the current text in `states`. */
  at: number;
}

/** A history holding only `text`: the start, and what a change from outside leaves. */
export function freshHistory(text: string): History {
  return { states: [text], at: 0 };
}

export function current(history: History): string {
  return history.states[history.at];
}

export function recordEdit(history: History, text: string): History {
  if (text === current(history)) return history;
  const states = [...history.states.slice(0, history.at + 1), text];
  const kept = states.slice(Math.max(0, states.length - historyLimit));
  return { states: kept, at: kept.length - 1 };
}

export function undo(history: History): History {
  return history.at > 0 ? { states: history.states, at: history.at - 1 } : history;
}

export function redo(history: History): History {
  return history.at < history.states.length - 1 ? { states: history.states, at: history.at + 1 } : history;
}
