// The editor's two text fields, used by every field of the editor so that what one learns every
// field has: the single-line field, which grows with its content and refuses line breaks, and the
// text area. Inside a request editor both highlight "{{name}}" references (and JSON or GraphQL
// tokens), offer completion of variable names, and open the variable popover on a reference.
import {
  createContext,
  forwardRef,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ClipboardEvent,
  type KeyboardEvent,
  type MouseEvent,
  type ReactNode,
  type TextareaHTMLAttributes,
} from "react";
import { isDynamic } from "../../run/templates";
import { applyCompletion, completionAt, completionNames, type CompletionContext } from "../environments/completion";
import { highlightPieces, type FieldLanguage } from "../environments/highlight";
import { secretMask } from "../environments/secrets";
import { fieldTexts } from "../environments/strings";

type NativeProps = Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, "value" | "onChange" | "onPaste">;

export interface TextFieldProps extends NativeProps {
  value: string;
  onChange(value: string): void;
  label: string;
  /** Tokens coloured around the references. */
  language?: FieldLanguage;
}

export interface LineFieldProps extends TextFieldProps {
  /** A paste the owner takes over (a cURL command pasted into the URL); true when it did. */
  onPasteText?(text: string): boolean;
}

/** What the fields of one request know of its variables; without it they are plain fields. */
export interface FieldVariables {
  values(): Readonly<Record<string, string>>;
  /** The names completion offers (before filtering). */
  names(): string[];
  secret(name: string): boolean;
  /** Opens the variable popover for a reference clicked at this point. */
  open?(name: string, at: { x: number; y: number }): void;
}

export const FieldVariablesContext = createContext<FieldVariables | null>(null);

const minLineHeight = 42;
const closeAfterBlurMs = 120;

export function withoutLineBreaks(text: string): string {
  return text.replace(/[\r\n]+/g, "");
}

function useMergedRef(outer: React.ForwardedRef<HTMLTextAreaElement>) {
  const inner = useRef<HTMLTextAreaElement | null>(null);
  const set = useCallback(
    (node: HTMLTextAreaElement | null) => {
      inner.current = node;
      if (typeof outer === "function") outer(node);
      else if (outer) outer.current = node;
    },
    [outer],
  );
  return [inner, set] as const;
}

const own = (map: Readonly<Record<string, string>>, name: string) => Object.prototype.hasOwnProperty.call(map, name);

/** The tooltip of a reference: built-in, its value (masked when secret), or not defined. */
export function referenceTooltip(name: string, values: Readonly<Record<string, string>>, secret: (name: string) => boolean): string {
  if (own(values, name)) return secret(name) ? secretMask : values[name];
  if (isDynamic(name)) return fieldTexts.builtIn;
  return fieldTexts.missing;
}

// The backdrop is drawn with the field's own box and font, so its pieces sit under the typed text.
const copiedStyles = [
  "fontFamily", "fontSize", "fontWeight", "fontStyle", "lineHeight", "letterSpacing", "wordSpacing", "textIndent", "tabSize",
  "whiteSpace", "overflowWrap", "wordBreak", "boxSizing",
  "paddingTop", "paddingRight", "paddingBottom", "paddingLeft",
  "borderTopWidth", "borderRightWidth", "borderBottomWidth", "borderLeftWidth", "borderRadius",
] as const;

interface Open {
  at: CompletionContext;
  names: string[];
  active: number;
}

function useVariableField(
  variables: FieldVariables | null,
  inner: React.RefObject<HTMLTextAreaElement | null>,
  value: string,
  onChange: (value: string) => void,
  language: FieldLanguage,
) {
  const backdrop = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState<Open | null>(null);
  const caretAfter = useRef<number | null>(null);
  const blurTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(blurTimer.current), []);

  useLayoutEffect(() => {
    const field = inner.current;
    const back = backdrop.current;
    if (!field || !back) return;
    const style = getComputedStyle(field);
    for (const name of copiedStyles) back.style[name] = style[name];
    back.scrollTop = field.scrollTop;
    back.scrollLeft = field.scrollLeft;
    if (caretAfter.current !== null) {
      field.setSelectionRange(caretAfter.current, caretAfter.current);
      caretAfter.current = null;
    }
  });

  if (!variables) return null;
  const values = variables.values();
  const known = (name: string) => own(values, name) || isDynamic(name);

  const suggest = (text: string, caret: number) => {
    let at = completionAt(text, caret);
    // In a GraphQL document "$" starts the query's own variables, not ours.
    if (at?.form === "dollar" && language === "graphql") at = null;
    const names = at ? completionNames(variables.names(), at.query) : [];
    setOpen(at && names.length > 0 ? { at, names, active: 0 } : null);
  };
  const choose = (name: string) => {
    if (!open) return;
    const next = applyCompletion(value, open.at, name);
    caretAfter.current = next.caret;
    setOpen(null);
    onChange(next.text);
    inner.current?.focus();
  };
  // The backdrop takes no pointer events, so the reference under a point is found by its boxes.
  const referenceAt = (x: number, y: number): HTMLElement | null => {
    const back = backdrop.current;
    if (!back) return null;
    for (const mark of back.querySelectorAll<HTMLElement>("[data-variable]")) {
      for (const r of mark.getClientRects()) if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return mark;
    }
    return null;
  };

  const pieces: ReactNode[] = highlightPieces(value, known, language).map((piece, index) =>
    piece.name !== undefined ? (
      <span key={index} className={`var-ref var-${piece.kind}`} data-variable={piece.name} data-state={piece.kind} title={referenceTooltip(piece.name, values, variables.secret)}>
        {piece.text}
      </span>
    ) : piece.kind === "text" ? (
      piece.text
    ) : (
      <span key={index} className={`tok-${piece.kind}`}>
        {piece.text}
      </span>
    ),
  );

  return {
    backdrop: (
      <div ref={backdrop} className="var-backdrop" aria-hidden="true">
        {pieces}
        {/* A last line break would collapse without something after it. */}
        {"\u200b"}
      </div>
    ),
    list: open && (
      <ul className="var-completion" role="listbox" aria-label={fieldTexts.completionLabel}>
        {open.names.map((name, index) => (
          <li
            key={name}
            role="option"
            aria-selected={index === open.active}
            data-name={name}
            onMouseDown={(event) => {
              event.preventDefault();
              choose(name);
            }}
          >
            <span className="var-completion-name">{`{{${name}}}`}</span>
            <span className="var-completion-value">{own(values, name) ? (variables.secret(name) ? secretMask : values[name]) : fieldTexts.setValue}</span>
          </li>
        ))}
      </ul>
    ),
    typed(text: string, caret: number) {
      suggest(text, caret);
    },
    keyDown(event: KeyboardEvent<HTMLTextAreaElement>): boolean {
      if (!open) return false;
      const n = open.names.length;
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        const step = event.key === "ArrowDown" ? 1 : -1;
        setOpen({ ...open, active: (open.active + step + n) % n });
      } else if (event.key === "Enter" || event.key === "Tab") {
        choose(open.names[open.active]);
      } else if (event.key === "Escape") {
        setOpen(null);
      } else return false;
      event.preventDefault();
      event.stopPropagation();
      return true;
    },
    mouseDown() {
      setOpen(null);
    },
    click(event: MouseEvent<HTMLTextAreaElement>) {
      const reference = referenceAt(event.clientX, event.clientY);
      if (reference && variables.open) variables.open(reference.dataset.variable ?? "", { x: event.clientX, y: event.clientY });
    },
    mouseMove(event: MouseEvent<HTMLTextAreaElement>) {
      const reference = referenceAt(event.clientX, event.clientY);
      const field = event.currentTarget;
      if (reference) field.title = reference.title;
      else field.removeAttribute("title");
    },
    scroll() {
      const field = inner.current;
      if (field && backdrop.current) {
        backdrop.current.scrollTop = field.scrollTop;
        backdrop.current.scrollLeft = field.scrollLeft;
      }
    },
    blur() {
      clearTimeout(blurTimer.current);
      blurTimer.current = setTimeout(() => setOpen(null), closeAfterBlurMs);
    },
    focus() {
      clearTimeout(blurTimer.current);
    },
  };
}

type FieldTools = NonNullable<ReturnType<typeof useVariableField>>;

/** The pointer, scroll and focus handlers of a variable-aware field, each calling the owner's own too. */
function pointerProps(tools: FieldTools | null, own: Pick<NativeProps, "onBlur" | "onFocus" | "onMouseDown" | "onClick" | "onMouseMove" | "onScroll">) {
  type Area = HTMLTextAreaElement;
  return {
    onMouseDown: (event: React.MouseEvent<Area>) => {
      tools?.mouseDown();
      own.onMouseDown?.(event);
    },
    onClick: (event: React.MouseEvent<Area>) => {
      tools?.click(event);
      own.onClick?.(event);
    },
    onMouseMove: (event: React.MouseEvent<Area>) => {
      tools?.mouseMove(event);
      own.onMouseMove?.(event);
    },
    onScroll: (event: React.UIEvent<Area>) => {
      tools?.scroll();
      own.onScroll?.(event);
    },
    onBlur: (event: React.FocusEvent<Area>) => {
      tools?.blur();
      own.onBlur?.(event);
    },
    onFocus: (event: React.FocusEvent<Area>) => {
      tools?.focus();
      own.onFocus?.(event);
    },
  };
}

function Wrapped({ tools, children, kind }: { tools: FieldTools | null; children: ReactNode; kind: "line" | "area" }) {
  if (!tools) return <>{children}</>;
  return (
    <div className={`var-field var-field-${kind}`}>
      {tools.backdrop}
      {children}
      {tools.list}
    </div>
  );
}

export const LineField = forwardRef<HTMLTextAreaElement, LineFieldProps>(function LineField(
  { value, onChange, label, onPasteText, className, onKeyDown, language = "plain", ...rest },
  ref,
) {
  const [inner, setRef] = useMergedRef(ref);
  const tools = useVariableField(useContext(FieldVariablesContext), inner, value, onChange, language);
  // Grows to show all of a long value, wrapped; never below one comfortable line.
  useLayoutEffect(() => {
    const node = inner.current;
    if (!node) return;
    const fit = () => {
      node.style.height = "auto";
      node.style.height = `${Math.max(minLineHeight, node.scrollHeight)}px`;
    };
    fit();
    // A narrower field wraps into more lines: it grows again when its width changes.
    if (typeof ResizeObserver === "undefined") return;
    let width = node.clientWidth;
    const watch = new ResizeObserver(() => {
      if (node.clientWidth === width) return;
      width = node.clientWidth;
      fit();
    });
    watch.observe(node);
    return () => watch.disconnect();
  }, [value, inner]);
  const keyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (tools?.keyDown(event)) return;
    // Mod Enter is the workspace's send key: the document's shortcut handler takes it (and
    // consumes it, so no line break goes in either).
    if (event.key === "Enter" && !event.ctrlKey && !event.metaKey) event.preventDefault();
    onKeyDown?.(event);
  };
  const paste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const text = event.clipboardData.getData("text");
    if (onPasteText?.(text)) event.preventDefault();
  };
  return (
    <Wrapped tools={tools} kind="line">
      <textarea
        {...rest}
        ref={setRef}
        rows={1}
        spellCheck={false}
        aria-label={label}
        className={`line-field${tools ? " var-input" : ""}${className ? ` ${className}` : ""}`}
        value={value}
        onKeyDown={keyDown}
        onPaste={paste}
        {...pointerProps(tools, rest)}
        onChange={(event) => {
          const text = withoutLineBreaks(event.target.value);
          onChange(text);
          tools?.typed(text, Math.min(event.target.selectionStart, text.length));
        }}
      />
    </Wrapped>
  );
});

export const TextArea = forwardRef<HTMLTextAreaElement, TextFieldProps>(function TextArea({ value, onChange, label, className, language = "plain", onKeyDown, ...rest }, ref) {
  const [inner, setRef] = useMergedRef(ref);
  const tools = useVariableField(useContext(FieldVariablesContext), inner, value, onChange, language);
  return (
    <Wrapped tools={tools} kind="area">
      <textarea
        {...rest}
        ref={setRef}
        spellCheck={false}
        aria-label={label}
        className={`text-area${tools ? " var-input" : ""}${className ? ` ${className}` : ""}`}
        value={value}
        onKeyDown={(event) => {
          if (tools?.keyDown(event)) return;
          onKeyDown?.(event);
        }}
        {...pointerProps(tools, rest)}
        onChange={(event) => {
          onChange(event.target.value);
          tools?.typed(event.target.value, event.target.selectionStart);
        }}
      />
    </Wrapped>
  );
});
