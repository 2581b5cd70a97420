// Iteration data files: CSV or JSON read into rows of texts.
export { readDataFile, DataFileError, maxDataBytes, maxDataRows, type DataRow } from "./readDataFile";
