// The (message, field, number, type) list of every generated message: the form in which field
// numbers are frozen (proto/frozen-fields.txt) and checked.
import { ScalarType, type DescField, type DescFile, type DescMessage } from "@bufbuild/protobuf";

export interface FieldEntry {
  message: string;
  field: string;
  number: number;
  type: string;
}

function typeOf(field: DescField): string {
  const base = (() => {
    switch (field.fieldKind) {
      case "scalar":
        return ScalarType[field.scalar].toLowerCase();
      case "enum":
        return field.enum.typeName;
      case "message":
        return field.message.typeName;
      case "list":
        return field.listKind === "scalar" ? ScalarType[field.scalar].toLowerCase() : field.listKind === "enum" ? field.enum.typeName : field.message.typeName;
      case "map": {
        const value = field.mapKind === "scalar" ? ScalarType[field.scalar].toLowerCase() : field.mapKind === "enum" ? field.enum.typeName : field.message.typeName;
        return `map<${ScalarType[field.mapKey].toLowerCase()},${value}>`;
      }
    }
  })();
  return field.fieldKind === "list" ? `repeated ${base}` : base;
}

function messagesOf(message: DescMessage): DescMessage[] {
  return [message, ...message.nestedMessages.flatMap(messagesOf)];
}

export function fieldEntries(files: DescFile[]): FieldEntry[] {
  return files
    .flatMap((file) => file.messages.flatMap(messagesOf))
    .flatMap((message) => message.fields.map((field) => ({ message: message.typeName, field: field.name, number: field.number, type: typeOf(field) })))
    .sort((a, b) => (a.message === b.message ? a.number - b.number : a.message < b.message ? -1 : 1));
}

export function entryLine(entry: FieldEntry): string {
  return `${entry.message} ${entry.field} ${entry.number} ${entry.type}`;
}

/** Whether `message` reserves `number` (a retired field: its frozen line stays, its number is never used again). */
export function reservesNumber(files: DescFile[], message: string, number: number): boolean {
  const desc = files.flatMap((file) => file.messages.flatMap(messagesOf)).find((m) => m.typeName === message);
  return desc?.proto.reservedRange.some((range) => number >= range.start && number < range.end) ?? false;
}

/**
 * The frozen lines the definitions no longer keep: a line counts as kept when the same field with
 * the same number and type is defined, or when its message reserves the number.
 */
export function unkeptFrozenLines(frozen: readonly string[], files: DescFile[]): string[] {
  const now = new Set(fieldEntries(files).map(entryLine));
  return frozen.filter((line) => {
    if (now.has(line)) return false;
    const [message, , number] = line.split(" ");
    return !reservesNumber(files, message, Number(number));
  });
}
