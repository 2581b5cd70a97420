// NATS request settings: server, subject and queue group, streaming options, credentials, limits
// and scripts, with their defaults and their reader.
import { credentialDefaults, readShape, type Credentials, type PublishScripts } from "./shape";

export interface NatsSettings extends Credentials {
  serverUrl: string;
  subject: string;
  queueGroup: string;
  durableName: string;
  authToken: string;
  clientId: string;
  clusterId: string;
  inboxPrefix: string;
  mode: string;
  payloadFormat: string;
  startPosition: string;
  connectionTimeoutMs: number;
  requestTimeoutMs: number;
  maxMessages: number;
  useStreaming: boolean;
  useTls: boolean;
  scripts: PublishScripts;
}

export function defaultNatsSettings(): NatsSettings {
  return {
    serverUrl: "",
    subject: "",
    queueGroup: "",
    durableName: "",
    authToken: "{{natsToken}}",
    clientId: "quelvar",
    clusterId: "test-cluster",
    inboxPrefix: "_INBOX",
    mode: "publish",
    payloadFormat: "json",
    startPosition: "new-only",
    ...credentialDefaults(),
    connectionTimeoutMs: 30000,
    requestTimeoutMs: 5000,
    maxMessages: 10,
    useStreaming: false,
    useTls: false,
    scripts: { beforePublish: "", afterMessage: "" },
  };
}

export function readNatsSettings(stored: unknown): NatsSettings {
  return readShape(defaultNatsSettings(), stored);
}
