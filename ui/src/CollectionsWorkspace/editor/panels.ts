// The panels this editor registers: the tabs every protocol shares (docs, authorization, headers,
// scripts, tests), HTTP's params, body and settings, GraphQL's query, variables and schema, SOAP's
// envelope, the body editor as the body tab of the protocols whose own forms are registered
// elsewhere, and the request-as-code side panel (loaded when first opened).
import { lazy } from "react";
import { codeTexts } from "../code/strings";
import { RequestAuthPanel } from "./AuthPanel";
import { MessageBodyPanel, HttpBodyPanel } from "./BodyPanel";
import { DocsPanel } from "./DocsPanel";
import { QueryPanel, SchemaPanel, VariablesPanel } from "./graphql/GraphqlPanels";
import { HeadersPanel, MetadataPanel, ParamsPanel } from "./KeyValueTable";
import { registerEditorPanel, registerSidePanel } from "./registry";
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

// Offered for every protocol: a request of another protocol is told that snippets are for HTTP.
registerSidePanel({ id: "code", label: codeTexts.panel, short: codeTexts.button, protocols: null, component: lazy(() => import("../code/CodePanel")) });
