// The data file's failure texts.

export const dataText = {
  tooLarge: "The data file is larger than 20 MB.",
  invalidJson: (reason: string) => `The data file is not valid JSON: ${reason}`,
  notArray: "A JSON data file must be an array of objects, one per iteration.",
  notObject: (n: number) => `Row ${n} of the data file is not an object.`,
  unclosedQuote: "The CSV data file has an unclosed quote.",
  emptyColumn: "The CSV data file has an empty column name in its first line.",
  tooManyValues: (line: number, k: number, m: number) => `Line ${line} of the CSV data file has ${k} values but the header has ${m} columns.`,
  noRows: "The data file has no rows.",
  tooManyRows: (n: number) => `The data file has ${n} rows; the limit is 10000.`,
} as const;
