// The server records the model stores: their field numbers, names and kinds as the generated
// messages carry them.
import { describe, expect, it } from "vitest";
import type { DescMessage } from "@bufbuild/protobuf";
import {
  CollectionSchema,
  EnvironmentGroupSchema,
  EnvironmentSchema,
  EnvironmentVariableSchema,
  FolderSchema,
  RequestExampleHeaderSchema,
  RequestExampleSchema,
  RequestSchema,
} from "../../gen/movrane/quelvar/v1/quelvar_pb.js";

function fieldsOf(schema: DescMessage): string[] {
  return schema.fields.map((field) => {
    const kind =
      field.fieldKind === "scalar"
        ? `${field.scalar}`
        : field.fieldKind === "enum"
          ? field.enum.typeName
          : field.fieldKind === "list"
            ? `list ${field.listKind === "message" ? field.message.typeName : field.listKind === "scalar" ? field.scalar : ""}`
            : field.fieldKind;
    return `${field.number} ${field.name} ${kind}`;
  });
}

// Scalar numbers of protobuf-es: 9 text, 8 bool, 3 signed 64-bit, 5 signed 32-bit.
const T = "9";
const B = "8";
const I64 = "3";
const I32 = "5";

describe("records", () => {
  it.each<[string, DescMessage, string[]]>([
    [
      "Collection",
      CollectionSchema,
      ["1 id T", "2 organization_id T", "3 name T", "4 description T", "5 created_at T", "6 updated_at T", "7 settings_json T", "8 workspace_id T", "9 version I64", "10 updated_by T", "11 updated_by_name T"],
    ],
    [
      "Folder",
      FolderSchema,
      ["1 id T", "2 organization_id T", "3 collection_id T", "4 parent_id T", "5 name T", "6 sort_order I32", "7 created_at T", "8 updated_at T", "9 settings_json T", "10 version I64", "11 updated_by T", "12 updated_by_name T"],
    ],
    [
      "Request",
      RequestSchema,
      [
        "1 id T", "2 organization_id T", "3 collection_id T", "4 folder_id T", "5 protocol movrane.quelvar.v1.RequestProtocol", "6 name T",
        "7 method T", "8 url T", "9 body T", "10 docs_markdown T", "11 settings_json T", "12 sort_order I32", "13 created_at T",
        "14 updated_at T", "15 version I64", "16 updated_by T", "17 updated_by_name T",
      ],
    ],
    [
      "RequestExample",
      RequestExampleSchema,
      [
        "1 id T", "2 organization_id T", "3 request_id T", "4 name T", "5 status_code I32", "6 headers list movrane.quelvar.v1.RequestExampleHeader",
        "7 body T", "8 is_default B", "9 sort_order I32", "10 created_at T", "11 updated_at T", "12 updated_by T",
      ],
    ],
    ["RequestExampleHeader", RequestExampleHeaderSchema, ["1 name T", "2 value T"]],
    [
      "EnvironmentGroup",
      EnvironmentGroupSchema,
      ["1 id T", "2 organization_id T", "3 name T", "4 variable_keys list T", "5 created_at T", "6 updated_at T", "7 workspace_id T"],
    ],
    [
      "Environment",
      EnvironmentSchema,
      ["1 id T", "2 organization_id T", "3 group_id T", "4 name T", "5 is_default B", "6 variables list movrane.quelvar.v1.EnvironmentVariable", "7 created_at T", "8 updated_at T", "9 workspace_id T"],
    ],
    ["EnvironmentVariable", EnvironmentVariableSchema, ["1 environment_id T", "2 key T", "3 value T", "4 is_secret B", "5 updated_at T"]],
  ])("%s has the stored fields", (_, schema, expected) => {
    const spelled = expected.map((line) => line.replace(/ T$/, ` ${T}`).replace(/ B$/, ` ${B}`).replace(/ I64$/, ` ${I64}`).replace(/ I32$/, ` ${I32}`));
    expect(fieldsOf(schema)).toEqual(spelled);
  });
});
