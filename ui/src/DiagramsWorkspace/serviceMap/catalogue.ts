// The cloud catalogue: the managed services a node may name, per provider, with the node type each
// implies and the draw.io style of the provider's icon. The only copy; every converter reads it.
import { cloudProviders, type CloudProvider, type CloudRef, type MapNode, type NodeType } from "./model";

export interface CatalogueEntry {
  provider: CloudProvider;
  id: string;
  label: string;
  category: string;
  type: NodeType;
  /** The draw.io style of the official icon, by the provider's pattern. */
  drawio: string;
}

type Row = [id: string, label: string, category: string, type: NodeType, icon: string];

// AWS icon colours by category, as the provider's icon set uses them.
const awsColours: Record<string, string> = {
  Compute: "#ED7100",
  Containers: "#ED7100",
  Networking: "#8C4FFF",
  "Application integration": "#E7157B",
  Analytics: "#8C4FFF",
  Databases: "#C925D1",
  Storage: "#7AA116",
  Security: "#DD344C",
  Management: "#E7157B",
  AI: "#01A88D",
  "Business applications": "#DD344C",
};

const styles: Record<CloudProvider, (icon: string, category: string) => string> = {
  aws: (icon, category) =>
    `sketch=0;outlineConnect=0;fontColor=#232F3E;fillColor=${awsColours[category]};strokeColor=#ffffff;dashed=0;html=1;aspect=fixed;shape=mxgraph.aws4.resourceIcon;resIcon=mxgraph.aws4.${icon};`,
  azure: (icon) => `image;aspect=fixed;html=1;points=[];align=center;image=img/lib/azure2/${icon}.svg;`,
  gcp: (icon) => `sketch=0;html=1;fillColor=#5184F3;strokeColor=none;shape=mxgraph.gcp2.hexIcon;prIcon=${icon};`,
  alibaba: (icon) => `sketch=0;html=1;fillColor=#FF6A00;strokeColor=none;aspect=fixed;shape=mxgraph.alibaba_cloud.${icon};`,
  kubernetes: (icon) => `sketch=0;html=1;dashed=0;fillColor=#2875E2;strokeColor=#ffffff;points=[];shape=mxgraph.kubernetes.icon2;prIcon=${icon};`,
};

const rows: Record<CloudProvider, Row[]> = {
  aws: [
    ["ec2", "EC2", "Compute", "service", "ec2"],
    ["lambda", "Lambda", "Compute", "service", "lambda"],
    ["ecs", "Elastic Container Service", "Containers", "service", "ecs"],
    ["eks", "Elastic Kubernetes Service", "Containers", "service", "eks"],
    ["fargate", "Fargate", "Containers", "service", "fargate"],
    ["ecr", "Elastic Container Registry", "Containers", "storage", "ecr"],
    ["app_runner", "App Runner", "Compute", "service", "app_runner"],
    ["elastic_beanstalk", "Elastic Beanstalk", "Compute", "service", "elastic_beanstalk"],
    ["batch", "Batch", "Compute", "service", "batch"],
    ["api_gateway", "API Gateway", "Networking", "service", "api_gateway"],
    ["elb", "Elastic Load Balancing", "Networking", "service", "elastic_load_balancing"],
    ["cloudfront", "CloudFront", "Networking", "external", "cloudfront"],
    ["route_53", "Route 53", "Networking", "external", "route_53"],
    ["vpc", "VPC", "Networking", "service", "vpc"],
    ["appsync", "AppSync", "Application integration", "service", "appsync"],
    ["sqs", "Simple Queue Service", "Application integration", "queue", "sqs"],
    ["sns", "Simple Notification Service", "Application integration", "queue", "sns"],
    ["eventbridge", "EventBridge", "Application integration", "queue", "eventbridge"],
    ["step_functions", "Step Functions", "Application integration", "service", "step_functions"],
    ["mq", "MQ", "Application integration", "queue", "mq"],
    ["msk", "Managed Streaming for Apache Kafka", "Analytics", "queue", "managed_streaming_for_kafka"],
    ["kinesis", "Kinesis Data Streams", "Analytics", "queue", "kinesis_data_streams"],
    ["rds", "RDS", "Databases", "database", "rds"],
    ["aurora", "Aurora", "Databases", "database", "aurora"],
    ["dynamodb", "DynamoDB", "Databases", "database", "dynamodb"],
    ["elasticache", "ElastiCache", "Databases", "cache", "elasticache"],
    ["documentdb", "DocumentDB", "Databases", "database", "documentdb_with_mongodb_compatibility"],
    ["neptune", "Neptune", "Databases", "database", "neptune"],
    ["redshift", "Redshift", "Analytics", "database", "redshift"],
    ["opensearch", "OpenSearch Service", "Analytics", "database", "elasticsearch_service"],
    ["s3", "Simple Storage Service (S3)", "Storage", "storage", "s3"],
    ["efs", "Elastic File System", "Storage", "storage", "elastic_file_system"],
    ["ebs", "Elastic Block Store", "Storage", "storage", "elastic_block_store"],
    ["cognito", "Cognito", "Security", "service", "cognito"],
    ["iam", "Identity & Access Management", "Security", "service", "identity_and_access_management"],
    ["kms", "Key Management Service", "Security", "service", "key_management_service"],
    ["secrets_manager", "Secrets Manager", "Security", "service", "secrets_manager"],
    ["waf", "WAF", "Security", "service", "waf"],
    ["cloudwatch", "CloudWatch", "Management", "service", "cloudwatch_2"],
    ["cloudformation", "CloudFormation", "Management", "service", "cloudformation"],
    ["bedrock", "Bedrock", "AI", "external", "bedrock"],
    ["sagemaker", "SageMaker AI", "AI", "service", "sagemaker"],
    ["ses", "Simple Email Service", "Business applications", "external", "simple_email_service"],
    ["athena", "Athena", "Analytics", "service", "athena"],
    ["glue", "Glue", "Analytics", "service", "glue"],
  ],
  azure: [
    ["virtual_machine", "Virtual Machine", "Compute", "service", "compute/Virtual_Machine"],
    ["functions", "Function Apps", "Compute", "service", "compute/Function_Apps"],
    ["app_service", "App Services", "App services", "service", "app_services/App_Services"],
    ["aks", "Kubernetes Services", "Containers", "service", "containers/Kubernetes_Services"],
    ["container_instances", "Container Instances", "Containers", "service", "containers/Container_Instances"],
    ["container_registry", "Container Registries", "Containers", "storage", "containers/Container_Registries"],
    ["static_web_apps", "Static Apps", "Web", "client", "app_services/Static_Apps"],
    ["api_management", "API Management Services", "Integration", "service", "integration/API_Management_Services"],
    ["application_gateway", "Application Gateways", "Networking", "service", "networking/Application_Gateways"],
    ["load_balancer", "Load Balancers", "Networking", "service", "networking/Load_Balancers"],
    ["dns", "DNS Zones", "Networking", "external", "networking/DNS_Zones"],
    ["virtual_network", "Virtual Networks", "Networking", "service", "networking/Virtual_Networks"],
    ["firewall", "Firewalls", "Networking", "service", "networking/Firewalls"],
    ["service_bus", "Service Bus", "Integration", "queue", "integration/Service_Bus"],
    ["event_hubs", "Event Hubs", "Analytics", "queue", "analytics/Event_Hubs"],
    ["event_grid", "Event Grid Topics", "Integration", "queue", "integration/Event_Grid_Topics"],
    ["logic_apps", "Logic Apps", "Integration", "service", "integration/Logic_Apps"],
    ["sql_database", "SQL Database", "Databases", "database", "databases/SQL_Database"],
    ["redis", "Cache Redis", "Databases", "cache", "databases/Cache_Redis"],
    ["storage_account", "Storage Accounts", "Storage", "storage", "storage/Storage_Accounts"],
    ["key_vault", "Key Vaults", "Security", "service", "security/Key_Vaults"],
    ["managed_identity", "Managed Identities", "Identity", "service", "identity/Managed_Identities"],
    ["monitor", "Monitor", "Monitor", "service", "management_governance/Monitor"],
    ["application_insights", "Application Insights", "Monitor", "service", "devops/Application_Insights"],
    ["log_analytics", "Log Analytics Workspaces", "Monitor", "service", "analytics/Log_Analytics_Workspaces"],
    ["cosmos_db", "Cosmos DB", "Databases", "database", "databases/Azure_Cosmos_DB"],
    ["postgresql", "Database for PostgreSQL", "Databases", "database", "databases/Azure_Database_PostgreSQL_Server"],
    ["mysql", "Database for MySQL", "Databases", "database", "databases/Azure_Database_MySQL_Server"],
    ["front_door", "Front Door", "Networking", "external", "networking/Front_Doors"],
    ["cdn", "CDN", "Networking", "external", "networking/CDN_Profiles"],
    ["openai", "Azure OpenAI", "AI", "external", "ai_machine_learning/Azure_OpenAI"],
    ["container_apps", "Container Apps", "Containers", "service", "other/Container_Apps_Environments"],
    ["data_factory", "Data Factory", "Analytics", "service", "databases/Data_Factory"],
    ["synapse", "Synapse Analytics", "Analytics", "database", "analytics/Azure_Synapse_Analytics"],
    ["databricks", "Databricks", "Analytics", "service", "analytics/Azure_Databricks"],
    ["ai_search", "AI Search", "AI", "service", "ai_machine_learning/Cognitive_Search"],
    ["entra_id", "Entra ID", "Identity", "service", "identity/Azure_Active_Directory"],
  ],
  gcp: [
    ["compute_engine", "Compute Engine", "Compute", "service"],
    ["app_engine", "App Engine", "Compute", "service"],
    ["cloud_functions", "Cloud Functions", "Compute", "service"],
    ["cloud_run", "Cloud Run", "Compute", "service"],
    ["container_engine", "Google Kubernetes Engine", "Containers", "service"],
    ["container_registry", "Artifact Registry", "Containers", "storage"],
    ["cloud_endpoints", "Cloud Endpoints", "API", "service"],
    ["apigee_api_platform", "Apigee", "API", "service"],
    ["cloud_load_balancing", "Cloud Load Balancing", "Networking", "service"],
    ["cloud_cdn", "Cloud CDN", "Networking", "external"],
    ["cloud_dns", "Cloud DNS", "Networking", "external"],
    ["virtual_private_cloud", "VPC", "Networking", "service"],
    ["cloud_armor", "Cloud Armor", "Security", "service"],
    ["cloud_nat", "Cloud NAT", "Networking", "service"],
    ["cloud_pubsub", "Pub/Sub", "Messaging", "queue"],
    ["cloud_tasks", "Cloud Tasks", "Messaging", "queue"],
    ["cloud_dataflow", "Dataflow", "Analytics", "service"],
    ["bigquery", "BigQuery", "Analytics", "database"],
    ["cloud_dataproc", "Dataproc", "Analytics", "service"],
    ["cloud_sql", "Cloud SQL", "Databases", "database"],
    ["cloud_spanner", "Spanner", "Databases", "database"],
    ["cloud_bigtable", "Bigtable", "Databases", "database"],
    ["cloud_firestore", "Firestore", "Databases", "database"],
    ["cloud_memorystore", "Memorystore", "Databases", "cache"],
    ["cloud_storage", "Cloud Storage", "Storage", "storage"],
    ["cloud_filestore", "Filestore", "Storage", "storage"],
    ["persistent_disk", "Persistent Disk", "Storage", "storage"],
    ["cloud_iam", "IAM", "Security", "service"],
    ["key_management_service", "Cloud KMS", "Security", "service"],
    ["identity_aware_proxy", "Identity-Aware Proxy", "Security", "service"],
    ["logging", "Cloud Logging", "Operations", "service"],
    ["stackdriver", "Cloud Monitoring", "Operations", "service"],
    ["trace", "Cloud Trace", "Operations", "service"],
    ["container_builder", "Cloud Build", "DevOps", "service"],
    ["cloud_machine_learning", "Vertex AI", "AI", "service"],
  ].map(([id, label, category, type]) => [id, label, category, type as NodeType, id]),
  alibaba: [
    ["ecs", "ECS", "Compute", "service", "ecs_elastic_compute_service"],
    ["function_compute", "Function Compute", "Compute", "service", "function_compute"],
    ["sae", "Serverless App Engine", "Compute", "service", "serverless_app_engine"],
    ["ack", "Container Service for Kubernetes (ACK)", "Containers", "service", "container_service_for_kubernetes"],
    ["eci", "Elastic Container Instance", "Containers", "service", "elastic_container_instance"],
    ["acr", "Container Registry", "Containers", "storage", "container_registry"],
    ["api_gateway", "API Gateway", "Networking", "service", "api_gateway"],
    ["slb", "Server Load Balancer", "Networking", "service", "slb_server_load_balancer"],
    ["alb", "Application Load Balancer", "Networking", "service", "application_load_balancer"],
    ["cdn", "CDN", "Networking", "external", "cdn"],
    ["dns", "Alibaba Cloud DNS", "Networking", "external", "alibaba_cloud_dns"],
    ["vpc", "VPC", "Networking", "service", "vpc"],
    ["nat_gateway", "NAT Gateway", "Networking", "service", "nat_gateway"],
    ["rocketmq", "Message Queue (RocketMQ)", "Messaging", "queue", "message_queue_rocketmq"],
    ["kafka", "Message Queue for Kafka", "Messaging", "queue", "message_queue_for_kafka"],
    ["mns", "Simple Message Queue (MNS)", "Messaging", "queue", "message_service_mns"],
    ["eventbridge", "EventBridge", "Messaging", "queue", "eventbridge"],
    ["polardb", "PolarDB", "Databases", "database", "polardb"],
    ["rds_mysql", "ApsaraDB RDS for MySQL", "Databases", "database", "apsaradb_rds_for_mysql"],
    ["rds_postgresql", "ApsaraDB RDS for PostgreSQL", "Databases", "database", "apsaradb_rds_for_postgresql"],
    ["mongodb", "ApsaraDB for MongoDB", "Databases", "database", "apsaradb_for_mongodb"],
    ["redis", "Tair (Redis)", "Databases", "cache", "apsaradb_for_redis"],
    ["tablestore", "Tablestore", "Databases", "database", "table_store"],
    ["analyticdb", "AnalyticDB for MySQL", "Analytics", "database", "analyticdb_for_mysql"],
    ["elasticsearch", "Elasticsearch", "Analytics", "database", "elasticsearch"],
    ["maxcompute", "MaxCompute", "Analytics", "service", "maxcompute"],
    ["oss", "Object Storage Service (OSS)", "Storage", "storage", "oss_object_storage_service"],
    ["nas", "File Storage NAS", "Storage", "storage", "nas_file_storage"],
    ["ram", "Resource Access Management", "Security", "service", "resource_access_management"],
    ["waf", "WAF", "Security", "service", "web_application_firewall"],
    ["kms", "Hardware Security Module", "Security", "service", "hardware_security_module"],
    ["sls", "Simple Log Service", "Management", "service", "log_service"],
    ["cms", "CloudMonitor", "Management", "service", "cloudmonitor"],
    ["arms", "ARMS", "Management", "service", "application_real_time_monitoring_service"],
  ],
  kubernetes: [
    ["pod", "Pod", "Workloads", "service", "pod"],
    ["deployment", "Deployment", "Workloads", "service", "deploy"],
    ["statefulset", "StatefulSet", "Workloads", "service", "sts"],
    ["daemonset", "DaemonSet", "Workloads", "service", "ds"],
    ["job", "Job", "Workloads", "service", "job"],
    ["cronjob", "CronJob", "Workloads", "service", "cronjob"],
    ["service", "Service", "Networking", "service", "svc"],
    ["ingress", "Ingress", "Networking", "service", "ing"],
    ["configmap", "ConfigMap", "Config", "storage", "cm"],
    ["secret", "Secret", "Config", "storage", "secret"],
    ["pvc", "PersistentVolumeClaim", "Storage", "storage", "pvc"],
    ["pv", "PersistentVolume", "Storage", "storage", "pv"],
    ["hpa", "HorizontalPodAutoscaler", "Workloads", "service", "hpa"],
    ["namespace", "Namespace", "Cluster", "service", "ns"],
    ["node", "Node", "Cluster", "service", "node"],
    ["control_plane", "Control plane", "Cluster", "service", "control_plane"],
  ],
};

export const cloudCatalogue: readonly CatalogueEntry[] = (Object.keys(rows) as CloudProvider[]).flatMap((provider) =>
  rows[provider].map(([id, label, category, type, icon]) => ({ provider, id, label, category, type, drawio: styles[provider](icon, category) })),
);

const byKey = new Map(cloudCatalogue.map((entry) => [`${entry.provider}:${entry.id}`, entry]));

export function catalogueEntry(provider: string, service: string): CatalogueEntry | undefined {
  return byKey.get(`${provider}:${service}`);
}

/** The entry a cloud reference names, as the pair or as the text "provider:service". */
export function readCloudRef(value: unknown): CloudRef | undefined {
  let provider: unknown;
  let service: unknown;
  if (typeof value === "string") [provider, service] = value.split(":", 2);
  else if (typeof value === "object" && value !== null && !Array.isArray(value)) ({ provider, service } = value as Record<string, unknown>);
  if (typeof provider !== "string" || typeof service !== "string") return undefined;
  const entry = catalogueEntry(provider, service);
  return entry === undefined ? undefined : { provider: entry.provider, service: entry.id };
}

function styleValue(style: string, key: string): string | undefined {
  for (const part of style.split(";")) {
    const equals = part.indexOf("=");
    if (equals > 0 && part.slice(0, equals).trim() === key) return part.slice(equals + 1).trim();
  }
  return undefined;
}

/**
 * The icon a draw.io style shows, as the import compares it: the resIcon value, the file name of an
 * azure2 image, the shape and prIcon pair, or an alibaba_cloud or aws4 shape name; lower case.
 */
export function drawioIconKey(style: string): string | undefined {
  const resIcon = styleValue(style, "resIcon");
  if (resIcon !== undefined) return resIcon.toLowerCase();
  const image = styleValue(style, "image");
  if (image !== undefined && image.includes("img/lib/azure2/")) return image.slice(image.lastIndexOf("/") + 1).toLowerCase();
  const shape = styleValue(style, "shape");
  const prIcon = styleValue(style, "prIcon");
  if (shape !== undefined && prIcon !== undefined) return `${shape}|${prIcon}`.toLowerCase();
  if (shape !== undefined && /^mxgraph\.(alibaba_cloud|aws4)\./i.test(shape)) return shape.toLowerCase();
  return undefined;
}

const byIconKey = new Map(cloudCatalogue.map((entry) => [drawioIconKey(entry.drawio), entry]));

export function catalogueEntryByIcon(style: string): CatalogueEntry | undefined {
  const key = drawioIconKey(style);
  return key === undefined ? undefined : byIconKey.get(key);
}

/** The catalogue label with the provider's name in front ("Google" for gcp), unless it is there. */
export function fullCloudName(node: Pick<MapNode, "cloud">): string {
  if (node.cloud === undefined) return "";
  const entry = catalogueEntry(node.cloud.provider, node.cloud.service);
  if (entry === undefined) return "";
  const prefix = entry.provider === "gcp" ? "Google" : cloudProviders[entry.provider].label;
  return entry.label.startsWith(prefix) || entry.label.startsWith("Azure") ? entry.label : `${prefix} ${entry.label}`;
}
