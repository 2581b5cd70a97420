// The node catalogue: the groups of the palette in their order and every item a node can be made
// from, with its texts, outputs and icon. Data only; lookups live in items.ts.
import {
  ArrowUpDown, BadgeCheck, Binary, Boxes, Braces, Bot, Bug, BugPlay, Building, Cable, CalendarClock, CheckCheck,
  CircleCheck, CircleX, ClipboardList, Clock, Cloud, CloudCog, CloudLightning, Code, CopyMinus, Database, DatabaseZap,
  Dices, FileBraces, FileCheck, FileCode, FileDiff, FileText, FingerprintPattern, Flag, FlaskConical, FolderTree,
  Funnel, GitBranch, GitMerge, GitPullRequest, Globe, Grid2x2, HardDrive, Hash, Hourglass, IdCard, Inbox, KeyRound,
  Layers, Leaf, Link, ListChecks, ListEnd, LockKeyhole, Mail, Merge, MessageSquare, Network, NotebookPen, Pipette,
  Play, Rabbit, Radio, RefreshCw, Repeat, RotateCcw, Rss, ScanText, Search, Send, Server, Share2, ShieldCheck,
  ShieldX, Sheet, Sigma, Sparkles, Split, Table, Table2, Tags, Timer, TimerOff, Variable, Webhook, Workflow, Zap,
} from "lucide-static";

export type Category = "trigger" | "request" | "cloud" | "test" | "logic" | "data" | "notification" | "delay" | "end";
export const categories: readonly Category[] = ["trigger", "request", "cloud", "test", "logic", "data", "notification", "delay", "end"];

export type Tone = "teal" | "blue" | "violet" | "coral" | "amber" | "green";
export const tones: readonly Tone[] = ["teal", "blue", "violet", "coral", "amber", "green"];

export type GroupId = "triggers" | "requests" | "cloud" | "tests" | "logic" | "data" | "sql" | "nosql" | "apps" | "ai" | "notifications" | "delays" | "end";

export interface CatalogueGroup {
  id: GroupId;
  label: string;
  tone: Tone;
  description: string;
}

export interface CatalogueItem {
  /** The template id a node keeps. */
  id: string;
  group: GroupId;
  label: string;
  typeLabel: string;
  category: Category;
  description: string;
  /** One line in the palette. */
  configSummary: string;
  /** An SVG document (24 by 24, drawn with currentColor). */
  icon: string;
  outputLabels?: readonly string[];
  /** Still read and run, never offered for new nodes. */
  deprecated?: boolean;
  /** Reads only unless its "Allow writes" setting is on. */
  allowWrites?: boolean;
}

export const groups: readonly CatalogueGroup[] = [
  { id: "triggers", label: "Triggers", tone: "teal", description: "Start a flow from a user action, schedule, webhook, or request event." },
  { id: "requests", label: "Requests", tone: "blue", description: "Call saved Quelvar requests and protocol-native endpoints." },
  { id: "cloud", label: "Cloud", tone: "blue", description: "Call cloud-provider APIs with provider-native credentials and signed or bearer-authenticated requests." },
  { id: "tests", label: "Tests", tone: "green", description: "Expose flow checkpoints to Tests and run API assertions as first-class flow steps." },
  { id: "logic", label: "Logic", tone: "violet", description: "Branch, validate, and protect the request flow." },
  { id: "data", label: "Data", tone: "green", description: "Read, write, transform, and pass values between nodes." },
  { id: "sql", label: "SQL databases", tone: "green", description: "Query your own relational databases from the server." },
  { id: "nosql", label: "NoSQL databases", tone: "green", description: "Query your own document and key-value stores from the server." },
  { id: "apps", label: "Apps", tone: "green", description: "Work with the services your team uses, signed in with your own token." },
  { id: "ai", label: "AI", tone: "violet", description: "Ask the server's AI provider to answer, extract fields, classify or check a response." },
  { id: "notifications", label: "Notifications", tone: "coral", description: "Send user or system notifications when the flow reaches a state." },
  { id: "delays", label: "Delays", tone: "amber", description: "Pause, retry, or rate-limit request execution." },
  { id: "end", label: "End", tone: "teal", description: "Finish a flow path and keep the last payload as the result." },
];

type Entry = Omit<CatalogueItem, "group" | "category"> & { category?: Category };

function group(id: GroupId, category: Category, entries: Entry[]): CatalogueItem[] {
  return entries.map((entry) => ({ ...entry, group: id, category: entry.category ?? category }));
}

const cloudOutputs = ["Success", "Error"];
const passFail = ["Passed", "Failed"];

export const items: readonly CatalogueItem[] = [
  ...group("triggers", "trigger", [
    { id: "trigger-manual", label: "Manual run", typeLabel: "Start", icon: Play, description: "Start the flow by hand from the editor, a suite or the API.", configSummary: "Runs when someone presses Run." },
    { id: "trigger-form", label: "Form submitted", typeLabel: "Event", icon: ClipboardList, description: "Start the flow when a form of the workspace is submitted.", configSummary: "The form's fields become the run input." },
    { id: "trigger-schedule", label: "Schedule", typeLabel: "Time", icon: Clock, description: "Start the flow on a schedule.", configSummary: "Every interval or on a cron expression." },
    { id: "trigger-collection-run", label: "Collection run finished", typeLabel: "Event", icon: ListChecks, description: "Start the flow when a collection run ends.", configSummary: "The run's summary becomes the input." },
    { id: "trigger-webhook", label: "Webhook", typeLabel: "HTTP", icon: Webhook, description: "Start the flow when its signed webhook address is called.", configSummary: "The request body becomes the run input." },
    { id: "trigger-kafka", label: "Kafka message", typeLabel: "Event", icon: Rss, description: "Start the flow for each record on a Kafka topic.", configSummary: "Brokers, topic and consumer group." },
    { id: "trigger-mqtt", label: "MQTT message", typeLabel: "Event", icon: Radio, description: "Start the flow for each message on an MQTT topic.", configSummary: "Broker and topic filter." },
    { id: "trigger-rabbitmq", label: "RabbitMQ message", typeLabel: "Event", icon: Rabbit, description: "Start the flow for each message in a RabbitMQ queue.", configSummary: "Broker URL and queue." },
    { id: "trigger-nats", label: "NATS message", typeLabel: "Event", icon: Zap, description: "Start the flow for each message on a NATS subject.", configSummary: "Server and subject." },
    { id: "trigger-poll", label: "Response changed", typeLabel: "Poll", icon: RefreshCw, description: "Poll a request and start the flow when its response changes.", configSummary: "Request, interval and what counts as a change." },
    { id: "trigger-mock", label: "Mock request received", typeLabel: "Event", icon: Server, description: "Start the flow when a mock server of the workspace is called.", configSummary: "The mock and the matched route." },
    { id: "trigger-imap", label: "Email received", typeLabel: "Event", icon: Inbox, description: "Start the flow for each new email in a mailbox.", configSummary: "Mailbox, folder and filter." },
    { id: "trigger-telegram", label: "Telegram command", typeLabel: "Event", icon: Send, description: "Start the flow when a Telegram bot receives a command.", configSummary: "Bot and command." },
  ]),
  ...group("requests", "request", [
    { id: "request-http", label: "HTTP Request", typeLabel: "HTTP", icon: Globe, description: "Send a saved or inline HTTP request.", configSummary: "Saved request or method, URL, headers and body." },
    { id: "request-wait-until", label: "Wait until", typeLabel: "Poll", icon: Hourglass, description: "Send a request again until its response meets a condition.", configSummary: "Request, condition, interval and attempts." },
    { id: "request-oauth-token", label: "Get OAuth 2.0 token", typeLabel: "OAuth", icon: KeyRound, description: "Fetch an access token with the client-credentials grant.", configSummary: "Token URL, client id and secret." },
    { id: "request-graphql", label: "GraphQL", typeLabel: "GraphQL", icon: Braces, description: "Send a saved or inline GraphQL query.", configSummary: "Endpoint, query and variables." },
    { id: "request-mcp", label: "MCP", typeLabel: "MCP", icon: Cable, description: "Call a tool, prompt or resource of an MCP server.", configSummary: "Server URL, operation and arguments." },
    { id: "request-grpc", label: "gRPC", typeLabel: "gRPC", icon: Network, description: "Call a gRPC method with a JSON message.", configSummary: "Target, method and message." },
    { id: "request-websocket", label: "WebSocket", typeLabel: "Socket", icon: Link, description: "Send a WebSocket message and wait for replies.", configSummary: "URL, message and replies to wait for." },
    { id: "request-kafka", label: "Kafka", typeLabel: "Broker", icon: Rss, description: "Produce or consume Kafka records.", configSummary: "Brokers, topic and mode." },
    { id: "request-mqtt", label: "MQTT", typeLabel: "Broker", icon: Radio, description: "Publish or subscribe to an MQTT topic.", configSummary: "Broker, topic and mode." },
    { id: "request-rabbitmq", label: "RabbitMQ", typeLabel: "Broker", icon: Rabbit, description: "Publish to or read from RabbitMQ.", configSummary: "Broker URL, queue or exchange." },
    { id: "request-nats", label: "NATS", typeLabel: "Broker", icon: Zap, description: "Publish to or read from a NATS subject.", configSummary: "Server, subject and mode." },
  ]),
  ...group("cloud", "cloud", [
    { id: "request-aws", label: "AWS API", typeLabel: "AWS", icon: Cloud, outputLabels: cloudOutputs, description: "Call an AWS service API with a signed request.", configSummary: "Service, region, credentials and request." },
    { id: "cloud-gcp", label: "Google Cloud API", typeLabel: "GCP", icon: CloudCog, outputLabels: cloudOutputs, description: "Call a Google Cloud API.", configSummary: "Project, credentials and request." },
    { id: "cloud-azure", label: "Azure API", typeLabel: "Azure", icon: CloudLightning, outputLabels: cloudOutputs, description: "Call an Azure management or data API.", configSummary: "Subscription, credentials and request." },
  ]),
  ...group("tests", "test", [
    { id: "test-checkpoint", label: "Test checkpoint", typeLabel: "Checkpoint", icon: Flag, outputLabels: ["Continue"], description: "Mark a point that Tests can check in this flow's runs.", configSummary: "What the checkpoint records." },
    { id: "test-request", label: "Run test", typeLabel: "Test", icon: FlaskConical, outputLabels: passFail, description: "Run a request with assertions as a step.", configSummary: "Request and assertions." },
    { id: "data-contract", label: "Contract check", typeLabel: "Contract", icon: FileCheck, category: "data", description: "Check a response against an OpenAPI document.", configSummary: "Document, operation and status." },
    { id: "data-diff", label: "Response diff", typeLabel: "Diff", icon: FileDiff, category: "data", description: "Compare two responses and report the differences.", configSummary: "Left, right and paths to ignore." },
  ]),
  ...group("logic", "logic", [
    { id: "logic-if", label: "If / Else", typeLabel: "Branch", icon: GitBranch, outputLabels: ["True", "False"], description: "Take one of two paths by a condition.", configSummary: "Rules or an expression." },
    { id: "logic-switch", label: "Switch", typeLabel: "Cases", icon: Split, outputLabels: ["Case", "Default"], description: "Take the path of the case that matches a value.", configSummary: "Value and cases." },
    { id: "logic-assert", label: "Assert", typeLabel: "Check", icon: ShieldCheck, outputLabels: passFail, description: "Check a condition and take the passed or failed path.", configSummary: "Rules or an expression." },
    { id: "logic-catch", label: "Try / Catch", typeLabel: "Error", icon: ShieldX, outputLabels: ["Try", "Catch"], description: "Route errors of the steps after it to a catch path.", configSummary: "Try path and catch path." },
    { id: "logic-loop", label: "Loop", typeLabel: "Loop", icon: Repeat, outputLabels: ["Repeat", "Done"], description: "Repeat a path a number of times, for each item or while a condition holds.", configSummary: "Count, items or condition." },
  ]),
  ...group("data", "data", [
    { id: "data-variable", label: "Set variable", typeLabel: "Value", icon: Variable, description: "Keep a value as a run variable for later steps.", configSummary: "Variable name and value." },
    { id: "secret-read", label: "Read secret", typeLabel: "Secret", icon: LockKeyhole, description: "Read a secret from a vault into a run variable.", configSummary: "Provider, secret and variable." },
    { id: "data-transform", label: "Transform JSON", typeLabel: "JSON", icon: FileBraces, description: "Build new JSON from earlier data.", configSummary: "Template or JMESPath." },
    { id: "data-code", label: "Code", typeLabel: "JS", icon: Code, description: "Run JavaScript that returns the step's output.", configSummary: "Code and time limit." },
    { id: "data-debug", label: "Debug", typeLabel: "Debug", icon: Bug, description: "Show what reaches this point and pass it on unchanged.", configSummary: "Label and what to include." },
    { id: "data-input-debug", label: "Input data", typeLabel: "Debug", icon: BugPlay, description: "Feed sample or shaped input into the next steps.", configSummary: "Sample input or template." },
    { id: "data-flow-reference", label: "Flow reference", typeLabel: "Subflow", icon: Workflow, description: "Run other saved flows as one step.", configSummary: "Flows and their input." },
    { id: "data-read-db", label: "Read database", typeLabel: "SQL", icon: Database, deprecated: true, description: "Read rows from a database (replaced by SQL query).", configSummary: "Connection and query." },
    { id: "data-extract", label: "Extract value", typeLabel: "Path", icon: Pipette, description: "Take one value out of earlier data by its path.", configSummary: "Path and default value." },
    { id: "data-filter", label: "Filter", typeLabel: "List", icon: Funnel, description: "Keep the list items that match a rule.", configSummary: "Field, operator and value." },
    { id: "data-sort", label: "Sort", typeLabel: "List", icon: ArrowUpDown, description: "Sort list items by a field.", configSummary: "Field and order." },
    { id: "data-limit", label: "Limit", typeLabel: "List", icon: ListEnd, description: "Keep a number of list items.", configSummary: "Count and offset." },
    { id: "data-dedupe", label: "Remove duplicates", typeLabel: "List", icon: CopyMinus, description: "Drop list items that repeat a field's value.", configSummary: "Field and which one to keep." },
    { id: "data-aggregate", label: "Aggregate", typeLabel: "List", icon: Sigma, description: "Group list items and count or sum them.", configSummary: "Group by and field." },
    { id: "data-merge", label: "Merge / Join", typeLabel: "List", icon: Merge, description: "Append or join two lists.", configSummary: "Right list and keys." },
    { id: "data-batches", label: "Split in batches", typeLabel: "List", icon: Layers, description: "Cut a list into batches of a size.", configSummary: "Batch size." },
    { id: "data-hash", label: "Hash / HMAC", typeLabel: "Crypto", icon: Hash, description: "Hash a value, or sign it with a key.", configSummary: "Value, algorithm and key." },
    { id: "data-encode", label: "Encode / Decode", typeLabel: "Text", icon: Binary, description: "Encode or decode text (Base64, URL, hex).", configSummary: "Value and encoding." },
    { id: "data-uuid", label: "UUID", typeLabel: "Id", icon: FingerprintPattern, description: "Make one or more UUIDs.", configSummary: "Version and count." },
    { id: "data-jwt", label: "JWT", typeLabel: "Crypto", icon: IdCard, description: "Sign, verify or decode a JSON Web Token.", configSummary: "Action, algorithm, key and claims." },
    { id: "data-datetime", label: "Date & time", typeLabel: "Date", icon: CalendarClock, description: "Read, shift, compare and format dates.", configSummary: "Action, value and format." },
    { id: "data-csv", label: "CSV", typeLabel: "Format", icon: Table, description: "Turn CSV into JSON or back.", configSummary: "Direction, delimiter and header." },
    { id: "data-xml", label: "XML", typeLabel: "Format", icon: FileCode, description: "Turn XML into JSON or back.", configSummary: "Direction and root element." },
    { id: "data-yaml", label: "YAML", typeLabel: "Format", icon: FileText, description: "Turn YAML into JSON or back.", configSummary: "Direction and value." },
    { id: "data-json-schema", label: "JSON Schema check", typeLabel: "Check", icon: BadgeCheck, description: "Check a value against a JSON Schema.", configSummary: "Value, schema and what to do when invalid." },
    { id: "data-fake", label: "Test data", typeLabel: "Data", icon: Dices, description: "Make realistic test records.", configSummary: "Fields, count and seed." },
    { id: "data-write-crm", label: "Create CRM Deal", typeLabel: "CRM", icon: Building, deprecated: true, description: "Create a deal in a CRM.", configSummary: "Deal fields." },
  ]),
  ...group("sql", "data", [
    {
      id: "db-sql", label: "SQL query", typeLabel: "SQL", icon: Database, allowWrites: true,
      description: "Run one SQL statement against your own relational database.",
      configSummary: "PostgreSQL, CockroachDB, MySQL, MariaDB, SQL Server, Oracle or ClickHouse: connection URL, one query with parameters, read-only unless writes are allowed.",
    },
  ]),
  ...group("nosql", "data", [
    { id: "db-mongodb", label: "MongoDB", typeLabel: "MongoDB", icon: Leaf, allowWrites: true, description: "Find, count or aggregate documents in MongoDB.", configSummary: "Connection, collection and filter." },
    { id: "db-redis", label: "Redis", typeLabel: "Redis", icon: DatabaseZap, allowWrites: true, description: "Run one Redis command.", configSummary: "Connection and command." },
    { id: "db-elasticsearch", label: "Elasticsearch / OpenSearch", typeLabel: "Search", icon: Search, allowWrites: true, description: "Search, count or get documents of an index.", configSummary: "Cluster, index and query." },
    { id: "db-dynamodb", label: "DynamoDB", typeLabel: "DynamoDB", icon: Table2, allowWrites: true, description: "Get, query or scan DynamoDB items.", configSummary: "Region, table and key." },
    { id: "storage-s3", label: "Object storage (S3)", typeLabel: "S3", icon: HardDrive, allowWrites: true, description: "Read or list objects of an S3-compatible bucket.", configSummary: "Endpoint, bucket and key." },
    { id: "db-neo4j", label: "Neo4j", typeLabel: "Neo4j", icon: Share2, allowWrites: true, description: "Run a Cypher query against Neo4j.", configSummary: "Connection, database and query." },
    { id: "db-cassandra", label: "Cassandra / ScyllaDB", typeLabel: "Cassandra", icon: Boxes, allowWrites: true, description: "Run a CQL query against Cassandra or ScyllaDB.", configSummary: "Hosts, keyspace and query." },
    { id: "storage-sftp", label: "SFTP", typeLabel: "SFTP", icon: FolderTree, allowWrites: true, description: "List, read or check files on an SFTP server.", configSummary: "Host, credentials and path." },
  ]),
  ...group("apps", "data", [
    { id: "saas-github", label: "GitHub", typeLabel: "GitHub", icon: GitPullRequest, allowWrites: true, description: "Read or create GitHub issues and comments.", configSummary: "Token, repository and operation." },
    { id: "saas-gitlab", label: "GitLab", typeLabel: "GitLab", icon: GitMerge, allowWrites: true, description: "Read or create GitLab issues and comments.", configSummary: "Token, project and operation." },
    { id: "saas-notion", label: "Notion", typeLabel: "Notion", icon: NotebookPen, allowWrites: true, description: "Query Notion databases and pages.", configSummary: "Token, database and filter." },
    { id: "saas-airtable", label: "Airtable", typeLabel: "Airtable", icon: Grid2x2, allowWrites: true, description: "List and read Airtable records.", configSummary: "Token, base and table." },
    { id: "saas-google-sheets", label: "Google Sheets", typeLabel: "Google Sheets", icon: Sheet, allowWrites: true, description: "Read a range of a Google spreadsheet.", configSummary: "Account, spreadsheet and range." },
  ]),
  ...group("ai", "data", [
    { id: "ai-prompt", label: "AI prompt", typeLabel: "AI", icon: Sparkles, description: "Ask the model and keep its answer as text or JSON.", configSummary: "System, prompt and output format." },
    { id: "ai-extract", label: "AI extract", typeLabel: "AI", icon: ScanText, description: "Pull named fields out of text.", configSummary: "Input and fields." },
    { id: "ai-classify", label: "AI classify", typeLabel: "AI", icon: Tags, outputLabels: ["Label 1", "Label 2", "Other"], description: "Sort the input into one of your labels.", configSummary: "Input and labels." },
    { id: "ai-agent", label: "AI agent", typeLabel: "AI", icon: Bot, description: "Let the model call saved requests to reach a goal.", configSummary: "Prompt, requests and turns." },
    { id: "ai-check", label: "AI check", typeLabel: "AI", icon: CheckCheck, outputLabels: passFail, description: "Have the model judge whether a statement holds.", configSummary: "Input and assertion." },
  ]),
  ...group("notifications", "notification", [
    { id: "notify-email", label: "Send Email", typeLabel: "Email", icon: Mail, description: "Send an email.", configSummary: "Recipients, subject and body." },
    { id: "notify-chat", label: "Slack / Telegram", typeLabel: "Chat", icon: MessageSquare, description: "Post a message to a chat or alerting service.", configSummary: "Provider and message." },
    { id: "notify-webhook", label: "Webhook callback", typeLabel: "HTTP", icon: Webhook, description: "Call an address with the flow's data.", configSummary: "URL and payload." },
  ]),
  ...group("delays", "delay", [
    { id: "delay-wait", label: "Wait", typeLabel: "Pause", icon: Timer, description: "Pause before the next step.", configSummary: "Duration." },
    { id: "delay-retry", label: "Retry", typeLabel: "Loop", icon: RotateCcw, deprecated: true, description: "Retry the previous step.", configSummary: "Attempts and delay." },
    { id: "delay-timeout", label: "Timeout", typeLabel: "Limit", icon: TimerOff, deprecated: true, description: "Fail when the path takes too long.", configSummary: "Time limit." },
  ]),
  ...group("end", "end", [
    { id: "end-success", label: "End success", typeLabel: "Success", icon: CircleCheck, description: "Finish this path successfully.", configSummary: "Terminal node. No outgoing action is required." },
    { id: "end-error", label: "End error", typeLabel: "Error", icon: CircleX, description: "Finish this path as failed.", configSummary: "Error message." },
  ]),
];
