// A value edited in place: kept while typing, handed on when the field is left or Enter is pressed;
// a secret stays masked except while the field has the focus.
import { useEffect, useState } from "react";

export function ValueField({
  label,
  value,
  placeholder,
  disabled,
  secret,
  onCommit,
  onEnter,
  autoFocus,
}: {
  label: string;
  value: string;
  placeholder: string;
  disabled?: boolean;
  secret?: boolean;
  onCommit(value: string): void;
  onEnter?(): void;
  autoFocus?: boolean;
}) {
  const [text, setText] = useState(value);
  const [focused, setFocused] = useState(false);
  useEffect(() => setText(value), [value]);
  const commit = () => {
    if (text !== value) onCommit(text);
  };
  return (
    <input
      aria-label={label}
      autoFocus={autoFocus}
      type={secret && !focused ? "password" : "text"}
      value={text}
      placeholder={placeholder}
      disabled={disabled}
      onFocus={() => setFocused(true)}
      onChange={(event) => setText(event.target.value)}
      onBlur={() => {
        setFocused(false);
        commit();
      }}
      onKeyDown={(event) => {
        if (event.key !== "Enter") return;
        event.preventDefault();
        commit();
        onEnter?.();
      }}
    />
  );
}

