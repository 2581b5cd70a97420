// The request and collection model: records, settings, rows, scopes, examples and the protocol
// conversions every sender uses. Pure functions; the one server call is `saveExamples`.
export * from "./protocol";
export * from "./credentials";
export * from "./ids";
export * from "./variables";
export * from "./rows";
export * from "./settings";
export * from "./drafts";
export * from "./json-variables";
export * from "./scope";
export * from "./examples";
export * from "./soap";
export * from "./xml";
export * from "./mcp";
export * from "./graphql";
