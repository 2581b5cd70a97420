// The panels this editor registers: the tabs every protocol shares (docs, authorization, headers,
// scripts, tests), HTTP's params, body and settings, GraphQL's query, variables and schema, SOAP's
// envelope, and the body editor as the body tab of the protocols whose own forms are registered elsewhere.
import { RequestAuthPanel } from "./AuthPanel";
import { MessageBodyPanel, HttpBodyPanel } from "./BodyPanel";
import { DocsPanel } from "./DocsPanel";
import { QueryPanel, SchemaPanel, VariablesPanel } from "./graphql/GraphqlPanels";
import { HeadersPanel, MetadataPanel, ParamsPanel } from "./KeyValueTable";
import { registerEditorPanel } from "./registry";
import { HttpSettingsPanel } from "./SettingsPanel";
import { ScriptsPanel } from "./scripts/ScriptsPanel";
import { SoapBodyPanel } from "./soap/SoapBodyPanel";
import { TestsPanel } from "./tests/TestsPanel";

registerEditorPanel("Docs", DocsPanel);
registerEditorPanel("Params", ParamsPanel);
registerEditorPanel("Headers", HeadersPanel);
registerEditorPanel("Metadata", MetadataPanel);
registerEditorPanel("Body", HttpBodyPanel, ["HTTP"]);
registerEditorPanel("Body", SoapBodyPanel, ["SOAP"]);
for (const tab of ["Message", "Messages", "Producer", "Call"]) registerEditorPanel(tab, MessageBodyPanel);
registerEditorPanel("Settings", HttpSettingsPanel, ["HTTP", "GraphQL", "SOAP"]);
registerEditorPanel("Authorization", RequestAuthPanel);
registerEditorPanel("Query", QueryPanel, ["GraphQL"]);
registerEditorPanel("Variables", VariablesPanel, ["GraphQL"]);
registerEditorPanel("Schema", SchemaPanel, ["GraphQL"]);
registerEditorPanel("Scripts", ScriptsPanel);
registerEditorPanel("Tests", TestsPanel);
