// The service map: its model and cloud catalogue, the reader and writer of its own JSON, checks,
// layout, the naming rules every conversion shares, and the exchange formats.
export * from "./model";
export * from "./catalogue";
export { readServiceMap, readLinks, type ReadResult } from "./reader";
export { writeServiceMap } from "./writer";
export { checkServiceMap } from "./checks";
export { arrangeServiceMap, columnGap, rowGap, layoutMargin } from "./layout";
export * from "./naming";
export { mapFormats, mapFormat, exportBaseName, exportFileName, type FormatId, type MapFormat } from "./formats/table";
export { converters, exportMap, detectFormat, openMapFile, type Converter, type ExportedFile, type OpenedFile } from "./formats/registry";
export * as serviceMapTexts from "./strings";
export { exportMapPng, type PngFile } from "./formats/png";
export { svgGeometry, providerBadges, cutToFit } from "./formats/svg";
export { parseXml, escapeXml, XmlParseError } from "./formats/xml";
export { fnv1a } from "./formats/hash";
