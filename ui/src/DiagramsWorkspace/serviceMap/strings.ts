// The service map's texts: reading failures, the warnings of readers and checks, and the refusals
// of the file formats, kept in one place.

export const readText = {
  notJson: "The file is not valid JSON.",
  notObject: "A service map must be a JSON object.",
  noNodes: 'A service map needs a "nodes" array.',
  nodeWithoutId: (n: number) => `Skipped node ${n}: it has no id.`,
  nodeIdTaken: (id: string) => `Skipped node "${id}": that id is already used.`,
  unknownType: (id: string, type: string) => `Node "${id}" had an unknown type "${type}" and became a Service.`,
  edgeNotJoining: (n: number) => `Skipped connection ${n}: it does not join two nodes of the map.`,
  unknownProtocol: (id: string, protocol: string) => `Connection "${id}" had an unknown protocol "${protocol}" and became Other.`,
  groupWithoutId: (n: number) => `Skipped group ${n}: it has no id or a repeated one.`,
  groupMissingNode: (label: string, id: string) => `Group "${label}" listed "${id}", which is not a node of the map.`,
};

export const checkText = {
  duplicateNode: (id: string) => `Duplicate node id "${id}".`,
  noLabel: (id: string) => `Node "${id}" has no label.`,
  missingSource: (edge: string, id: string) => `Edge "${edge}" starts at a missing node "${id}".`,
  missingTarget: (edge: string, id: string) => `Edge "${edge}" ends at a missing node "${id}".`,
  groupMissingNode: (label: string, id: string) => `Group "${label}" lists a missing node "${id}".`,
};

export const formatText = {
  unknownFormat: (id: string) => `Unknown diagram format "${id}".`,
  cannotOpen: (fileName: string, extensions: readonly string[]) =>
    `Quelvar cannot open "${fileName}". Supported: ${extensions.join(", ")}.`,
  // A format of the table whose converter is not part of this build yet.
  notAvailable: (label: string) => `${label} files cannot be opened or written yet.`,
};

export const mermaidText = {
  defaultName: "Imported from Mermaid",
  notFlowchart: "Only Mermaid flowcharts (flowchart / graph) can be imported as a service map.",
  noNodes: "The Mermaid flowchart has no nodes.",
  skippedStatement: (line: number, keyword: string) => `Skipped line ${line}: ${keyword} statements have no meaning in a service map.`,
  unreadable: (line: number) => `Skipped line ${line}: it is neither nodes nor connections of a flowchart.`,
  emptyGroup: (label: string) => `Dropped group "${label}": it has no nodes.`,
};

export const structurizrText = {
  defaultDescription: "Exported from Quelvar",
  defaultRelationship: "Uses",
};

export const drawioText = {
  defaultName: "Imported from draw.io",
  notXml: (message: string) => `The file is not valid draw.io XML: ${message}`,
  noDiagram: "No draw.io diagram found in the file.",
  noShapes: "The draw.io diagram has no shapes to turn into nodes.",
  tooLarge: "The draw.io diagram is too large to open.",
  textShape: (text: string) => `Skipped text shape "${text}": free text does not become a node.`,
  edgeNotJoining: (id: string) => `Skipped connection "${id}": one of its ends is not a node.`,
  emptyGroup: (label: string) => `Dropped group "${label}": it has no nodes.`,
};

export const excalidrawText = {
  defaultName: "Imported from Excalidraw",
  notJson: "The file is not valid Excalidraw JSON.",
  noElements: "No Excalidraw elements found in the file.",
  noShapes: "The Excalidraw scene has no shapes with text to turn into nodes.",
  shapeWithoutText: (id: string) => `Skipped shape "${id}": it has no text.`,
};

export const pngText = {
  notDrawn: "Could not draw the map as an image.",
  noCanvas: "This browser cannot draw images.",
  noPng: "Could not create the PNG.",
};
