// GraphQL request settings: the operation, the schema and where it comes from, the variables and
// the scripts, with their defaults and their reader.
import { readShape } from "./shape";

export interface GraphqlSettings {
  operationName: string;
  schemaDefinition: string;
  schemaUrl: string;
  variablesJson: string;
  schemaSource: string;
  scripts: { beforeQuery: string; afterResponse: string };
}

export function defaultGraphqlSettings(): GraphqlSettings {
  return {
    operationName: "",
    schemaDefinition: "",
    schemaUrl: "",
    variablesJson: "",
    schemaSource: "introspection",
    scripts: { beforeQuery: "", afterResponse: "" },
  };
}

export function readGraphqlSettings(stored: unknown): GraphqlSettings {
  return readShape(defaultGraphqlSettings(), stored);
}
