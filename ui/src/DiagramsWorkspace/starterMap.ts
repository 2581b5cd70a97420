// The checkout starter map, plain or built on one cloud's managed services: eight nodes and seven
// calls, without positions, so the reader arranges them.
import { cloudProviders, readServiceMap, type CloudProvider, type ServiceMap } from "./serviceMap";
import { starterMapTexts } from "./strings";

/** The cloud services of gateway, orders, orders_db, events, receipts and files. */
const cloudServices: Readonly<Record<CloudProvider, readonly [string, string, string, string, string, string]>> = {
  aws: ["api_gateway", "lambda", "rds", "sqs", "lambda", "s3"],
  azure: ["api_management", "functions", "cosmos_db", "service_bus", "functions", "storage_account"],
  gcp: ["cloud_load_balancing", "cloud_run", "cloud_sql", "cloud_pubsub", "cloud_run", "cloud_storage"],
  alibaba: ["api_gateway", "function_compute", "polardb", "rocketmq", "function_compute", "oss"],
  kubernetes: ["ingress", "deployment", "statefulset", "statefulset", "deployment", "pvc"],
};

const clouded = ["gateway", "orders", "orders_db", "events", "receipts", "files"] as const;

export function starterMap(provider?: CloudProvider): ServiceMap {
  const name = provider ? starterMapTexts.cloudName(cloudProviders[provider].label) : starterMapTexts.plainName;
  const nodes: Record<string, unknown>[] = [
    { id: "web", type: "client", label: "Web shop" },
    { id: "gateway", type: "service", label: provider === "kubernetes" ? "Ingress" : "API gateway" },
    { id: "orders", type: "service", label: "Orders API" },
    { id: "orders_db", type: "database", label: "Orders DB" },
    { id: "events", type: "queue", label: "order-events" },
    { id: "receipts", type: "service", label: "Receipts worker" },
    { id: "files", type: "storage", label: "Receipts" },
    { id: "payments", type: "external", label: "Payments provider" },
  ];
  if (provider) {
    clouded.forEach((id, index) => {
      nodes.find((node) => node.id === id)!.cloud = { provider, service: cloudServices[provider][index] };
    });
  }
  const asyncProtocol = provider === "aws" || provider === "gcp" ? "other" : "kafka";
  const edges = [
    { id: "e1", from: "web", to: "gateway", protocol: "http", label: "POST /orders" },
    { id: "e2", from: "gateway", to: "orders", protocol: "http" },
    { id: "e3", from: "orders", to: "orders_db", protocol: "sql" },
    { id: "e4", from: "orders", to: "payments", protocol: "http", label: "POST /charges" },
    { id: "e5", from: "orders", to: "events", protocol: asyncProtocol, label: "order.created", async: true },
    { id: "e6", from: "events", to: "receipts", protocol: asyncProtocol, async: true },
    { id: "e7", from: "receipts", to: "files", protocol: "http", label: "PUT receipt" },
  ];
  return readServiceMap({ version: 1, name, description: starterMapTexts.description, nodes, edges, groups: [] }).map;
}
