// The editor's two text fields, used by every field of the editor so that what one learns (variable
// highlighting, completion) every field has: the single-line field, which grows with its content
// and refuses line breaks, and the text area.
import { forwardRef, useCallback, useLayoutEffect, useRef, type ClipboardEvent, type KeyboardEvent, type TextareaHTMLAttributes } from "react";

type NativeProps = Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, "value" | "onChange" | "onPaste">;

export interface TextFieldProps extends NativeProps {
  value: string;
  onChange(value: string): void;
  label: string;
}

export interface LineFieldProps extends TextFieldProps {
  /** A paste the owner takes over (a cURL command pasted into the URL); true when it did. */
  onPasteText?(text: string): boolean;
}

const minLineHeight = 42;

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

export const LineField = forwardRef<HTMLTextAreaElement, LineFieldProps>(function LineField(
  { value, onChange, label, onPasteText, className, onKeyDown, ...rest },
  ref,
) {
  const [inner, setRef] = useMergedRef(ref);
  // Grows to show all of a long value, wrapped; never below one comfortable line.
  useLayoutEffect(() => {
    const node = inner.current;
    if (!node) return;
    node.style.height = "auto";
    node.style.height = `${Math.max(minLineHeight, node.scrollHeight)}px`;
  }, [value, inner]);
  const keyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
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
    <textarea
      {...rest}
      ref={setRef}
      rows={1}
      spellCheck={false}
      aria-label={label}
      className={`line-field${className ? ` ${className}` : ""}`}
      value={value}
      onKeyDown={keyDown}
      onPaste={paste}
      onChange={(event) => onChange(withoutLineBreaks(event.target.value))}
    />
  );
});

export const TextArea = forwardRef<HTMLTextAreaElement, TextFieldProps>(function TextArea({ value, onChange, label, className, ...rest }, ref) {
  return (
    <textarea
      {...rest}
      ref={ref}
      spellCheck={false}
      aria-label={label}
      className={`text-area${className ? ` ${className}` : ""}`}
      value={value}
      onChange={(event) => onChange(event.target.value)}
    />
  );
});
