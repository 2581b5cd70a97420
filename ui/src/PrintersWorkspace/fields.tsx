// The Printers workspace's form fields: a labelled select, text input and switch.
import type { Choice } from "./machines";

export function Select<T extends string>({ label, value, options, onChange }: { label: string; value: string; options: readonly Choice<T>[]; onChange(value: string): void }) {
  return (
    <label className="printers-field">
      <span>{label}</span>
      <select value={value} onChange={(e) => onChange(e.target.value)}>
        {options.map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </select>
    </label>
  );
}

export interface TextProps {
  label: string;
  value: string;
  onChange(value: string): void;
  placeholder?: string;
  inputMode?: "decimal" | "url" | "numeric";
  wide?: boolean;
}

export function Text({ label, value, onChange, placeholder, inputMode, wide }: TextProps) {
  return (
    <label className={wide ? "printers-field printers-field-wide" : "printers-field"}>
      <span>{label}</span>
      <input value={value} placeholder={placeholder} inputMode={inputMode} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

export function Toggle({ label, checked, onChange }: { label: string; checked: boolean; onChange(checked: boolean): void }) {
  return (
    <label className="printers-toggle">
      <input type="checkbox" role="switch" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      <span>{label}</span>
    </label>
  );
}
