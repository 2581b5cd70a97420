// The texts of the request-as-code panel.

export const codeTexts = {
  panel: "Request as code (cURL, fetch, Python, Go …)",
  language: "Language",
  httpOnly: "Code snippets are available for HTTP requests.",
  enterUrl: "Enter a URL to generate a snippet.",
  noScripts: "Scripts are not run for snippets.",
  resolve: "Resolve variables",
  resolveHint: "Puts the environment's values (tokens, passwords) into the snippet",
  resolvedWarning: "The snippet contains resolved values, possibly secrets. Share it carefully.",
  binaryBody: "<binary body: load it from a file>",
  settingsFor: (language: string) => `Settings for ${language}`,
  indentCount: "Indent count",
  indentType: "Indent type",
  spaces: "Spaces",
  tabs: "Tabs",
  timeout: "Time-out (ms, 0 = none)",
  followRedirects: "Follow redirects",
  trimBody: "Trim request body",
  reset: "Reset to defaults",
  copy: "Copy",
  copied: "Copied",
  copyFailed: "Could not copy to the clipboard.",
  preparing: "Preparing the snippet…",
  snippet: (language: string) => `${language} snippet`,
} as const;

export const sidePanelTexts = {
  panels: "Side panels",
  close: (label: string) => `Close ${label}`,
} as const;
