// The script editor: a text area over a highlighted copy of its text, with line numbers, two-space
// Tab, its own undo history and completion of the `cm` interface. Tokens are text nodes, never markup.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { FieldVariablesContext, TextArea } from "../fields";
import { scriptTexts } from "../strings";
import type { CompletionItem } from "./catalogue";
import { applyCompletion, matchCompletions, typedName } from "./completion";
import { tokenize } from "./highlight";
import { current, freshHistory, recordEdit, redo, undo, type History } from "./history";

export interface ScriptEditorProps {
  value: string;
  onChange(value: string): void;
  label: string;
  items: readonly CompletionItem[];
  placeholder?: string;
  readOnly?: boolean;
}

interface Open {
  typed: string;
  items: CompletionItem[];
  active: number;
  line: number;
  column: number;
}

export const blurCloseMs = 120;

export function ScriptEditor({ value, onChange, label, items, placeholder, readOnly = false }: ScriptEditorProps) {
  const input = useRef<HTMLTextAreaElement | null>(null);
  const layer = useRef<HTMLPreElement | null>(null);
  const gutter = useRef<HTMLDivElement | null>(null);
  const history = useRef<History | null>(null);
  const caretAfter = useRef<number | null>(null);
  const blurTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const [open, setOpen] = useState<Open | null>(null);

  // A text that did not come from this editor (another phase, an example, a merge) starts afresh.
  if (history.current === null || current(history.current) !== value) history.current = freshHistory(value);

  const tokens = useMemo(() => tokenize(value), [value]);
  const lines = useMemo(() => value.split("\n").length, [value]);

  useLayoutEffect(() => {
    const node = input.current;
    if (node && caretAfter.current !== null) {
      node.setSelectionRange(caretAfter.current, caretAfter.current);
      caretAfter.current = null;
    }
  }, [value]);

  useEffect(() => () => {
    if (blurTimer.current !== null) clearTimeout(blurTimer.current);
  }, []);

  const emit = (text: string, caret: number) => {
    history.current = recordEdit(history.current ?? freshHistory(value), text);
    caretAfter.current = caret;
    onChange(text);
  };

  const suggest = (text: string, caret: number) => {
    const typed = typedName(text, caret);
    const found = typed === null ? [] : matchCompletions(items, typed);
    if (typed === null || found.length === 0) {
      setOpen(null);
      return;
    }
    const before = text.slice(0, caret);
    const line = before.split("\n").length - 1;
    const column = caret - (before.lastIndexOf("\n") + 1);
    setOpen({ typed, items: found, active: 0, line, column });
  };

  const choose = (entry: CompletionItem) => {
    const node = input.current;
    if (!open || !node) return;
    const next = applyCompletion(value, node.selectionStart, open.typed, entry);
    setOpen(null);
    emit(next.text, next.caret);
  };

  const step = (history2: History) => {
    if (history2 === history.current) return;
    history.current = history2;
    caretAfter.current = current(history2).length;
    setOpen(null);
    onChange(current(history2));
  };

  const keyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    const node = event.currentTarget;
    const key = event.key.toLowerCase();
    if ((event.ctrlKey || event.metaKey) && !event.altKey && (key === "z" || key === "y")) {
      event.preventDefault();
      if (readOnly || history.current === null) return;
      step(key === "y" || event.shiftKey ? redo(history.current) : undo(history.current));
      return;
    }
    if (open) {
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        event.preventDefault();
        const n = open.items.length;
        setOpen({ ...open, active: (open.active + (event.key === "ArrowDown" ? 1 : n - 1)) % n });
        return;
      }
      if (event.key === "Enter" || event.key === "Tab") {
        event.preventDefault();
        choose(open.items[open.active]);
        return;
      }
      if (event.key === "Escape") {
        event.preventDefault();
        setOpen(null);
        return;
      }
    }
    if (event.key === "Tab" && !event.shiftKey && !readOnly) {
      event.preventDefault();
      const start = node.selectionStart;
      emit(value.slice(0, start) + "  " + value.slice(node.selectionEnd), start + 2);
    }
  };

  const scrolled = () => {
    const node = input.current;
    if (!node) return;
    if (layer.current) {
      layer.current.scrollTop = node.scrollTop;
      layer.current.scrollLeft = node.scrollLeft;
    }
    if (gutter.current) gutter.current.scrollTop = node.scrollTop;
  };

  const blurred = () => {
    if (blurTimer.current !== null) clearTimeout(blurTimer.current);
    blurTimer.current = setTimeout(() => setOpen(null), blurCloseMs);
  };

  const node = input.current;
  return (
    <div className="script-editor">
      <div className="script-gutter" ref={gutter} aria-label={scriptTexts.lineNumbers}>
        {Array.from({ length: lines }, (_, i) => (
          <div key={i}>{i + 1}</div>
        ))}
      </div>
      <div className="script-code">
        <pre className="script-layer" ref={layer} aria-hidden="true">
          {tokens.map((token, i) =>
            token.kind === "text" ? token.text : (
              <span key={i} className={`tok-${token.kind}`}>
                {token.text}
              </span>
            ),
          )}
          {"\n"}
        </pre>
        {/* The script editor draws its own layer and completion: the field stays plain. */}
        <FieldVariablesContext.Provider value={null}>
          <TextArea
            ref={input}
            className="script-input"
            label={label}
            value={value}
            placeholder={placeholder}
            readOnly={readOnly}
            wrap="off"
            aria-autocomplete="list"
            aria-expanded={open !== null}
            onChange={(text) => {
              const caret = input.current?.selectionStart ?? text.length;
              history.current = recordEdit(history.current ?? freshHistory(value), text);
              onChange(text);
              suggest(text, caret);
            }}
            onKeyDown={keyDown}
            onScroll={scrolled}
            onSelect={(event) => {
              // A caret moved away from the typed name (a click, the side arrows) takes the list along.
              if (open) suggest(value, event.currentTarget.selectionStart);
            }}
            onBlur={blurred}
            onFocus={() => {
              if (blurTimer.current !== null) clearTimeout(blurTimer.current);
            }}
          />
        </FieldVariablesContext.Provider>
        {open && (
          <ul
            className="script-completions"
            role="listbox"
            aria-label={scriptTexts.completions}
            style={{
              top: `calc(${(open.line + 1) * 20 + 8}px - ${node?.scrollTop ?? 0}px)`,
              left: `calc(${Math.max(0, open.column - open.typed.length)}ch + 10px - ${node?.scrollLeft ?? 0}px)`,
            }}
          >
            {open.items.map((entry, i) => (
              <li
                key={entry.label}
                role="option"
                aria-selected={i === open.active}
                onMouseDown={(event) => {
                  event.preventDefault();
                  choose(entry);
                }}
              >
                <span className="completion-label">{entry.label}</span>
                <span className="completion-detail">{entry.detail}</span>
              </li>
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}
