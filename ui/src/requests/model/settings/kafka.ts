// Kafka request settings: brokers, topic and consumer group, producer and consumer options,
// credentials, limits and scripts, with their defaults and their reader.
import { credentialDefaults, readShape, type Credentials } from "./shape";

export interface KafkaSettings extends Credentials {
  brokers: string;
  groupId: string;
  key: string;
  partition: string;
  schemaDefinition: string;
  schemaRegistryUrl: string;
  topic: string;
  acks: string;
  clientId: string;
  compression: string;
  mode: string;
  offsetReset: string;
  saslMechanism: string;
  serializer: string;
  maxRecords: number;
  timeoutMs: number;
  tls: boolean;
  scripts: { beforeProduce: string; afterDelivery: string };
}

export function defaultKafkaSettings(): KafkaSettings {
  return {
    brokers: "",
    groupId: "",
    key: "",
    partition: "",
    schemaDefinition: "",
    schemaRegistryUrl: "",
    topic: "",
    acks: "all",
    clientId: "quelvar",
    compression: "none",
    mode: "producer",
    offsetReset: "latest",
    saslMechanism: "none",
    serializer: "json",
    ...credentialDefaults(),
    maxRecords: 10,
    timeoutMs: 30000,
    tls: false,
    scripts: { beforeProduce: "", afterDelivery: "" },
  };
}

export function readKafkaSettings(stored: unknown): KafkaSettings {
  return readShape(defaultKafkaSettings(), stored);
}
