// MQTT request settings: broker, topics, the last will, quality of service and session options,
// credentials and scripts, with their defaults and their reader.
import { credentialDefaults, readShape, type Credentials, type PublishScripts } from "./shape";

export interface MqttSettings extends Credentials {
  brokerUrl: string;
  lastWillPayload: string;
  lastWillTopic: string;
  subscribeTopic: string;
  topic: string;
  clientId: string;
  mode: string;
  payloadFormat: string;
  connectionTimeoutMs: number;
  keepAliveSeconds: number;
  qos: number;
  lastWillQos: number;
  cleanSession: boolean;
  retain: boolean;
  lastWillRetain: boolean;
  useTls: boolean;
  scripts: PublishScripts;
}

export function defaultMqttSettings(): MqttSettings {
  return {
    brokerUrl: "",
    lastWillPayload: "",
    lastWillTopic: "",
    subscribeTopic: "",
    topic: "",
    clientId: "quelvar",
    mode: "publish",
    payloadFormat: "json",
    ...credentialDefaults(),
    connectionTimeoutMs: 30000,
    keepAliveSeconds: 60,
    qos: 0,
    lastWillQos: 0,
    cleanSession: true,
    retain: false,
    lastWillRetain: false,
    useTls: false,
    scripts: { beforePublish: "", afterMessage: "" },
  };
}

export function readMqttSettings(stored: unknown): MqttSettings {
  return readShape(defaultMqttSettings(), stored);
}
