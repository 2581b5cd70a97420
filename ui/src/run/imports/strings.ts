// The texts of the importers: the pipeline's refusals, each reader's warnings and errors, and the
// link messages, kept in one place. {item} texts come first in a warning, as the preview expects.

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

export const pipelineText = {
  theFile: "The file",
  zipWithoutBytes: (file: string) =>
    `${file} is a zip archive. Import it as a file or from a bucket, where it is read as an archive.`,
  empty: (file: string) => `${file} is empty.`,
  tooLarge: (file: string) => `${file} is larger than 20 MB.`,
  webPage: "This is a web page, not an export file. Use a direct download link to the file.",
  notParsed: (file: string, reason: string) => `${file} is not valid JSON or YAML: ${reason}`,
  unknownFormat: (file: string) =>
    `${file} is not a Quelvar, Postman, Insomnia, Thunder Client, Hoppscotch, OpenAPI, HAR, .http or cURL export.`,
  // Formats that are recognised before their readers exist.
  notYetReadable: (file: string, tool: string) => `${file} is a ${tool} export; ${tool} exports cannot be imported yet.`,
  zipNotYetReadable: (file: string) => `${file} is a zip archive; zip archives cannot be imported yet.`,
};

export const itemText = {
  collection: "Collection",
  request: (name: string) => `"${name}"`,
  folder: (path: readonly string[]) => `Folder "${path.join(" / ")}"`,
};

export const ownText = {
  notObject: "Import file must contain a JSON object.",
  unsupportedKind: (kind: string) => `Unsupported import kind: ${kind}`,
  noCollectionName: "Import file must include collection.name.",
  emptySecrets: (n: number) =>
    plural(
      n,
      `${n} secret environment value was not included in the export; fill it in Environments after the import.`,
      `${n} secret environment values were not included in the export; fill them in Environments after the import.`,
    ),
  droppedFolders: (n: number) => `${n} folder(s) without a text id and name were left out.`,
  droppedRequests: (n: number) => `${n} request(s) without a text name were left out.`,
};

export const postmanText = {
  notCollection: "This is not a Postman collection (v2.0 or v2.1).",
  defaultCollectionName: "Postman collection",
  defaultFolderName: "Folder",
  defaultRequestName: "Untitled request",
  defaultEnvironmentName: "Imported environment",
  collectionOtherScripts: "Collection scripts other than pre-request and test were skipped.",
  otherScripts: (item: string) => `${item}: scripts other than pre-request and test were skipped.`,
  formFile: (item: string, key: string, src: string) =>
    `${item}: form field "${key}" is a file (${src || "no file"}); choose it again in Body.`,
  disabledFormField: (item: string, key: string) =>
    `${item}: the disabled form field "${key}" was left out; a body line cannot be disabled.`,
  bodyFile: (item: string, src: string) => `${item}: the body is a file (${src || "no file"}); paste its content into Body.`,
  bodyMode: (item: string, mode: string) => `${item}: "${mode}" bodies are not supported.`,
  oauthWithoutToken: (item: string) => `${item}: OAuth 2.0 has no saved access token; set one in Authorization.`,
  authUnsupported: (item: string, type: string) =>
    `${item}: "${type}" auth is not supported; it was left as Inherit auth.`,
};

export const harText = {
  notHar: "This is not a HAR file.",
  defaultCollectionName: "HAR import",
  importedFrom: (file: string) => `Imported from ${file}`,
  recordedWith: (creator: string) => ` (recorded with ${creator})`,
  recorded: (startedDateTime: string) => `Recorded ${startedDateTime}.`,
  skipped: (n: number) => `${n} static asset or preflight request(s) were skipped.`,
  repeated: (n: number) => `${n} repeated request(s) were imported once.`,
  credentialsLeftOut: (n: number) =>
    `${n} Cookie / Authorization header(s) were left out; the recording's session is not copied.`,
  credentialsKept:
    "Cookie and Authorization headers from the recording were kept as they are; replace tokens with variables before sharing the collection.",
  noResponseBodies: "Response bodies are not imported.",
  noRequests: (file: string) => `${file} has no API requests to import.`,
};

export const httpFileText = {
  defaultCollectionName: "HTTP import",
  importedFrom: (file: string) => `Imported from ${file}`,
  noRequests: (file: string) => `${file} has no requests (expected lines like "GET https://…").`,
  preRequestFile: (path: string) => `the pre-request handler file ${path} was not imported; paste it into Pre-request.`,
  responseHandlerFile: (path: string) =>
    `the response handler file ${path} was not imported; paste it into Post-response.`,
  bodyFile: (path: string) => `The body is read from ${path}; paste its content into Body.`,
  prompt: (name: string, description: string) =>
    `the prompt "${name}"${description === "" ? "" : ` (${description})`} became the collection variable {{${name}}}; set its value before sending.`,
  notRequestLine: (line: string) => `the line "${line}" is not a request line (like "GET https://…"); the block was skipped.`,
  unclosedScript: "a script block has no closing %}; it was read to the end of the request.",
};

export const curlText = {
  noCommand: "No curl command was found.",
  unterminatedSingle: "Unterminated single quote.",
  unterminatedAnsiC: "Unterminated $'…' string.",
  unterminatedDouble: "Unterminated double quote.",
  notCurl: 'This is not a curl command (it must start with "curl").',
  headerWithoutValue: (text: string) => `Header "${text}" has no value and was skipped.`,
  dataFile: (name: string) => `The body is read from the file ${name}; paste its content into Body.`,
  formFile: (name: string, file: string) => `Form field "${name}" uploads the file ${file}; choose the file again in Body.`,
  cookieFile: (name: string) => `Cookies are read from the file ${name}; add them as a Cookie header.`,
  optionWithValue: (option: string, value: string) => `${option} ${value} is not supported and was skipped.`,
  option: (option: string) => `${option} is not supported and was skipped.`,
  extraArgument: (word: string) => `Extra argument "${word}" was skipped.`,
  noUrl: "The curl command has no URL.",
  commandSkipped: (n: number, reason: string) => `Command ${n} was skipped: ${reason}`,
  noneRead: (reasons: string) => `No curl command could be read: ${reasons}`,
  defaultCollectionName: "cURL import",
  importedFrom: (file: string) => `Imported from ${file}`,
};

export const linkText = {
  notUrl: "Paste a full link that starts with https://",
  notHttps: "Only https links can be imported.",
  credentials: "Links with a user name or password are not supported. Use a presigned or shared link instead.",
  googleDocs:
    "Google Docs, Sheets and Slides cannot be imported. Upload the .json or .yaml file to Drive and share that file.",
  driveWithoutId: "This Google Drive link has no file id. Use Share → Copy link on the file itself.",
  expired: (when: string) => `This link expired at ${when} UTC. Create a new one.`,
  answered: (display: string, code: number) => `${display} answered ${code}.`,
  driveRefused: ' Share the file with "Anyone with the link", or download it and import the file.',
  notPublic: " The file is not public. Use a presigned or shared link.",
  signedRefused: " The link was refused: it may have expired, or it was not signed for downloading (GET).",
  notFound: " The file was not found.",
  tooLarge: "The file is larger than 20 MB.",
};

export const nameText = {
  importedCollection: "Imported collection",
};
