// RabbitMQ request settings: broker, exchange, queue and routing key, delivery and consumer
// options, credentials and scripts, with their defaults and their reader.
import { credentialDefaults, readShape, type Credentials, type PublishScripts } from "./shape";

export interface RabbitmqSettings extends Credentials {
  brokerUrl: string;
  consumerTag: string;
  exchange: string;
  queue: string;
  routingKey: string;
  deliveryMode: string;
  mode: string;
  payloadFormat: string;
  vhost: string;
  connectionTimeoutMs: number;
  heartbeatSeconds: number;
  prefetchCount: number;
  autoAck: boolean;
  mandatory: boolean;
  durable: boolean;
  requeueOnReject: boolean;
  scripts: PublishScripts;
}

export function defaultRabbitmqSettings(): RabbitmqSettings {
  return {
    brokerUrl: "",
    consumerTag: "",
    exchange: "",
    queue: "",
    routingKey: "",
    deliveryMode: "persistent",
    mode: "publish",
    payloadFormat: "json",
    vhost: "/",
    ...credentialDefaults(),
    connectionTimeoutMs: 30000,
    heartbeatSeconds: 60,
    prefetchCount: 10,
    autoAck: false,
    mandatory: false,
    durable: true,
    requeueOnReject: true,
    scripts: { beforePublish: "", afterMessage: "" },
  };
}

export function readRabbitmqSettings(stored: unknown): RabbitmqSettings {
  return readShape(defaultRabbitmqSettings(), stored);
}
