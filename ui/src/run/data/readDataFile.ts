// An iteration data file read into rows of texts: JSON (an array of objects) or CSV (quoted
// fields, LF, CR LF or CR line ends), with the size and row limits; failures throw the user's text.
import { dataText } from "./strings";

export const maxDataBytes = 20 * 1024 * 1024;
export const maxDataRows = 10_000;

export type DataRow = Record<string, string>;

export class DataFileError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "DataFileError";
  }
}

function cellText(value: unknown): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "string") return value;
  if (typeof value === "object") return JSON.stringify(value);
  return String(value);
}

function readJson(text: string): DataRow[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    throw new DataFileError(dataText.invalidJson(error instanceof Error ? error.message : String(error)));
  }
  if (!Array.isArray(parsed)) throw new DataFileError(dataText.notArray);
  return parsed.map((item, i) => {
    if (typeof item !== "object" || item === null || Array.isArray(item)) throw new DataFileError(dataText.notObject(i + 1));
    const row: DataRow = Object.create(null) as DataRow;
    for (const [key, value] of Object.entries(item)) row[key] = cellText(value);
    return row;
  });
}

/** The CSV's lines as lists of fields, each with its 1-based line number; empty lines skipped. */
function csvLines(text: string): Array<{ line: number; fields: string[] }> {
  const out: Array<{ line: number; fields: string[] }> = [];
  let fields: string[] = [];
  let field = "";
  let line = 1;
  let start = 1;
  let i = 0;
  let touched = false;
  const endLine = () => {
    fields.push(field);
    if (touched || fields.length > 1 || field !== "") out.push({ line: start, fields });
    fields = [];
    field = "";
    touched = false;
  };
  while (i < text.length) {
    const c = text[i];
    if (c === '"' && field === "" && !touched) {
      // A quoted field: runs to the closing quote, a doubled quote is one quote.
      i += 1;
      let closed = false;
      while (i < text.length) {
        if (text[i] === '"') {
          if (text[i + 1] === '"') {
            field += '"';
            i += 2;
            continue;
          }
          closed = true;
          i += 1;
          break;
        }
        if (text[i] === "\n" || (text[i] === "\r" && text[i + 1] !== "\n")) line += 1;
        field += text[i];
        i += 1;
      }
      if (!closed) throw new DataFileError(dataText.unclosedQuote);
      touched = true;
      continue;
    }
    if (c === ",") {
      fields.push(field);
      field = "";
      touched = true;
      i += 1;
      continue;
    }
    if (c === "\r" || c === "\n") {
      endLine();
      i += c === "\r" && text[i + 1] === "\n" ? 2 : 1;
      line += 1;
      start = line;
      continue;
    }
    field += c;
    i += 1;
  }
  if (touched || field !== "" || fields.length > 0) endLine();
  return out;
}

function readCsv(text: string): DataRow[] {
  const [header, ...rest] = csvLines(text);
  if (header === undefined) return [];
  const columns = header.fields.map((name) => name.trim());
  if (columns.some((name) => name === "")) throw new DataFileError(dataText.emptyColumn);
  return rest.map(({ line, fields }) => {
    if (fields.length > columns.length) throw new DataFileError(dataText.tooManyValues(line, fields.length, columns.length));
    const row: DataRow = Object.create(null) as DataRow;
    columns.forEach((name, i) => (row[name] = fields[i] ?? ""));
    return row;
  });
}

/** The rows of a data file, or a DataFileError with the text to show. */
export function readDataFile(name: string, bytes: Uint8Array): DataRow[] {
  if (bytes.length > maxDataBytes) throw new DataFileError(dataText.tooLarge);
  const text = new TextDecoder().decode(bytes).replace(/^\uFEFF/, "");
  const lower = name.toLowerCase();
  const json = lower.endsWith(".json") || (!lower.endsWith(".csv") && text.trimStart().startsWith("["));
  const rows = json ? readJson(text) : readCsv(text);
  if (rows.length === 0) throw new DataFileError(dataText.noRows);
  if (rows.length > maxDataRows) throw new DataFileError(dataText.tooManyRows(rows.length));
  return rows;
}
