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
