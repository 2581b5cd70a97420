// Every sentence the Diagrams workspace shows: the home page, the editor and its notices, the
// gallery, the history dialog and the renderers' fallbacks.
import { countOf } from "../shell/strings";

export const engineTexts = {
  excalidraw: "Free drawing · icons",
  canvas: "Quelvar canvas",
  plantuml: "UML · PlantUML",
  mermaid: "Mermaid",
  source: (label: string) => `${label} source`,
};

export const diagramTexts = {
  untitled: (label: string) => `Untitled ${label}`,
  newName: (label: string) => `New ${label}`,
  copyName: (name: string) => `${name} copy`,
};

export const homeTexts = {
  title: "Diagrams",
  intro: "Service maps, whiteboards, UML and Mermaid diagrams of this workspace.",
  newDiagram: "New diagram",
  gallery: "Gallery",
  popular: "Popular types",
  search: "Search diagrams",
  chipsLabel: "Show",
  chips: { all: "All", maps: "Service maps", whiteboards: "Whiteboards", uml: "UML", other: "Other" },
  untitled: "Untitled",
  workspace: "Workspace",
  workspaceVersion: (version: number) => `Workspace · v${version}`,
  browser: "This browser",
  empty: "No diagrams yet. Start with a kind below, or pick a starter from the gallery.",
  noMatch: "No diagram matches the search.",
  newMenu: "Kinds of diagram",
  fromGallery: "Browse the gallery…",
};

export const timeTexts = {
  yesterday: "yesterday",
  days: (n: number) => `${n} days ago`,
};

export const editorTexts = {
  back: "All diagrams",
  name: "Name",
  description: "Description",
  saving: "Saving…",
  savedAt: (version: number) => `Saved to workspace · v${version}`,
  inBrowser: "In this browser",
  saveToWorkspace: "Save to workspace",
  duplicate: "Duplicate",
  copy: "Copy",
  history: "History",
  delete: "Delete",
  dismiss: "Dismiss",
  reload: "Reload",
  views: { source: "Source", split: "Split", preview: "Preview" },
  viewsLabel: "View",
  sourceLabel: "Source",
  previewLabel: "Preview",
  mermaidNote: "Mermaid · drawn in your browser",
  sourceOnly: "Source only",
  plantumlNotDrawn: "PlantUML pictures are not drawn in this version of Quelvar. The source is kept, saved and copied as written.",
  rendering: "Drawing…",
  renderFailed: "Could not render diagram.",
  mapPicture: (name: string) => `Picture of the service map ${name}`,
  copiedSource: "Source copied to the clipboard.",
  copiedMap: "Map copied to the clipboard.",
  copyFailed: "The browser did not allow copying to the clipboard.",
  deleteFromWorkspace: (name: string) => `Delete “${name}” from the workspace for everyone?`,
  deleteFromBrowser: (name: string) => `Delete “${name}” from this browser?`,
  deleteConfirm: "Delete",
};

export const saveTexts = {
  noDiagram: "The server did not return the diagram.",
  conflict: "Someone else changed this diagram in the workspace. Reload it to see their version, or save yours as a copy.",
  permission: "You cannot save diagrams in this workspace.",
  gone: "The diagram is gone from the workspace.",
  versionGone: (version: number) => `Version ${version} is no longer kept.`,
  storageFull:
    "This browser could not keep the change: its storage is full. Save the diagram to the workspace, or delete diagrams you no longer need.",
  restored: (version: number) => `Restored version ${version}. It is saved to the workspace as the newest version.`,
};

export const historyTexts = {
  title: "Restore an earlier version",
  loading: "Loading versions…",
  none: "No saved versions yet.",
  version: (version: number) => `v${version}`,
  byYou: " · by you",
  byTeammate: " · by a teammate",
  nodes: (n: number) => ` · ${countOf(n, "node", "nodes")}`,
  keptForever: "Every saved version is kept.",
  keptFor: (days: number) => `Versions stay available for ${countOf(days, "day", "days")}.`,
  pick: "Pick a version to see it.",
  restore: (version: number) => `Restore v${version}`,
  close: "Close",
  loadingVersion: "Loading the version…",
};

export const galleryTexts = {
  title: "New diagram from the gallery",
  search: "Search: sequence, AWS, ER…",
  searchLabel: "Search the gallery",
  create: "Create",
  close: "Close",
  noMatch: "No starter matches the search.",
  pick: "Pick a starter to see it here.",
  groups: {
    architecture: "Architecture & cloud",
    umlStructure: "UML structure",
    umlBehavior: "UML behavior",
    process: "Process & ideas",
    data: "Data",
    planning: "Planning",
  },
};

export const starterMapTexts = {
  plainName: "Checkout platform",
  cloudName: (provider: string) => `Checkout on ${provider}`,
  description: "A starter map: rename, move and connect the nodes, or replace it with Draw with AI.",
  cloudDescription: (provider: string) => `The checkout starter map built on ${provider} services`,
};

export const canvasTexts = {
  canvasLabel: "Service map canvas",
  toolbar: "Canvas tools",
  add: "Add",
  addMenu: "Node types",
  connect: "Connect",
  connectHint: "Click the caller, then the callee.",
  connectFrom: (label: string) => `Calls from ${label}: click the callee.`,
  zoomIn: "Zoom in",
  zoomOut: "Zoom out",
  zoomLevel: (zoom: number) => `${Math.round(zoom * 100)}%`,
  fit: "Fit",
  arrange: "Arrange",
  palette: "Cloud services",
  paletteSearch: "Search cloud services",
  paletteProviders: "Cloud providers",
  paletteNone: "No cloud service matches the search.",
  paletteHint: "Click to add, or drag onto the canvas.",
  empty: "An empty map. Add a node, or drag a cloud service here.",
};

export const inspectorTexts = {
  label: "Inspector",
  map: "Map",
  node: "Node",
  edge: "Connection",
  name: "Name",
  description: "Description",
  counts: (nodes: number, edges: number) => `${countOf(nodes, "node", "nodes")}, ${countOf(edges, "connection", "connections")}`,
  providers: "Clouds",
  noProviders: "No cloud services",
  type: "Type",
  provider: "Cloud provider",
  noProvider: "None",
  service: "Cloud service",
  noService: "Pick a service",
  url: "Link",
  openUrl: "Open link",
  collection: "Linked collection",
  openCollection: "Open",
  tags: "Tags",
  tagsHint: "Separated by commas",
  protocol: "Protocol",
  edgeLabel: "Label",
  async: "Asynchronous",
  from: (from: string, to: string) => `${from} → ${to}`,
  deleteNode: "Delete node",
  deleteEdge: "Delete connection",
};

export const openFileTexts = {
  open: "Open a file…",
  tooLarge: "The file is larger than 5 MB.",
  notText: (fileName: string) => `“${fileName}” is not UTF-8 text.`,
  failed: "Could not open the file.",
  opened: (fileName: string, format: string, nodes: number, edges: number) =>
    `Opened ${fileName} (${format}): ${countOf(nodes, "node", "nodes")}, ${countOf(edges, "connection", "connections")}.`,
};

export const exportTexts = {
  action: "Export",
  title: "Export",
  tabs: "Export as",
  fileTab: "File",
  formats: "Format",
  pngLabel: "PNG image",
  download: (extension: string) => `Download ${extension}`,
  downloading: "Downloading…",
  downloaded: (fileName: string) => `Downloaded ${fileName}.`,
  savedTo: (path: string) => `Saved to ${path}.`,
  failed: "Could not export the map.",
  emptyMap: "The map has no nodes yet: add some before exporting.",
  close: "Close",
  hints: {
    quelvar: "The map itself: opens again with every link and tag",
    excalidraw: "Edit as a whiteboard in Excalidraw",
    drawio: "Edit in draw.io with the official cloud icons",
    mermaid: "A flowchart for Markdown and docs; links and tags stay in the map",
    dot: "For Graphviz; links and tags stay in the map",
    plantuml: "For PlantUML; links and tags stay in the map",
    d2: "For D2; links and tags stay in the map",
    structurizr: "A C4 model for Structurizr; links and tags stay in the map",
    svg: "A picture that scales; links and tags stay in the map",
    png: "A picture for docs and slides, at 2×",
  },
};

export const whiteboardTexts = {
  loading: "Loading the whiteboard…",
  starterHeading: "Draw anything: shapes, arrows, text and icons",
  starterHint: "Pick icons on the left, or tools at the top. Double-click to type.",
  unreadable: "This whiteboard's saved scene could not be read. A new scene was started; drawing replaces the old one.",
  icons: "Icons",
  iconSearch: "Search icons",
  colour: "Icon colour",
  withName: "Add the name under the icon",
  noIcon: (query: string) => `No icon matches “${query}”.`,
  download: "Download",
  downloadAs: (kind: "excalidraw" | "png" | "svg") => ({ excalidraw: ".excalidraw", png: "PNG", svg: "SVG" })[kind],
  downloadFailed: "Could not download the whiteboard.",
  copyName: (name: string) => `${name} (whiteboard)`,
  copyAction: "Whiteboard copy",
};
