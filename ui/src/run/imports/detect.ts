// How a parsed file is recognised: one predicate per format, tried in a fixed order where the first
// match decides (a Thunder Client environment can also look like a Postman one, and so on).
import { isObject } from "../../requests/model/json-values";
import { readHar } from "./har";
import { readOwnFormat } from "./own";
import { readPostmanCollection, readPostmanEnvironment } from "./postman";
import type { ImportFormat } from "./records";
import type { CollectionReader, EnvironmentReader } from "./reader";
import {
  isHar,
  isHoppscotchCollection,
  isHoppscotchEnvironment,
  isInsomniaV4,
  isInsomniaV5,
  isOpenApi,
  isPostmanCollection,
  isPostmanEnvironment,
  isThunderCollection,
  isThunderEnvironment,
} from "./shapes";

export type Reader = { kind: "collection"; read: CollectionReader } | { kind: "environment"; read: EnvironmentReader };

export interface DetectionRule {
  format: ImportFormat;
  /** The tool's name in messages. */
  tool: string;
  matches(value: unknown): boolean;
  /** Absent for a format that is recognised but cannot be read yet. */
  reader?: Reader;
}

/** The order decides: the first rule that matches names the format. */
export const detectionRules: readonly DetectionRule[] = [
  { format: "thunder-environment", tool: "Thunder Client", matches: isThunderEnvironment },
  { format: "thunder", tool: "Thunder Client", matches: isThunderCollection },
  {
    format: "postman-environment",
    tool: "Postman",
    matches: isPostmanEnvironment,
    reader: { kind: "environment", read: readPostmanEnvironment },
  },
  { format: "hoppscotch-environment", tool: "Hoppscotch", matches: isHoppscotchEnvironment },
  { format: "hoppscotch", tool: "Hoppscotch", matches: isHoppscotchCollection },
  {
    format: "postman",
    tool: "Postman",
    matches: isPostmanCollection,
    reader: { kind: "collection", read: readPostmanCollection },
  },
  { format: "insomnia", tool: "Insomnia", matches: isInsomniaV4 },
  { format: "insomnia", tool: "Insomnia", matches: isInsomniaV5 },
  { format: "har", tool: "HAR", matches: isHar, reader: { kind: "collection", read: readHar } },
  { format: "openapi", tool: "OpenAPI", matches: isOpenApi },
  { format: "quelvar", tool: "Quelvar", matches: isObject, reader: { kind: "collection", read: readOwnFormat } },
];

export function detectFormat(value: unknown): DetectionRule | undefined {
  return detectionRules.find((rule) => rule.matches(value));
}
