// The cloud catalogue: its size per provider, spot-checked rows, draw.io styles by each provider's
// pattern with icon keys the draw.io import can tell apart, and full cloud names.
import { describe, expect, it } from "vitest";
import { catalogueEntry, catalogueEntryByIcon, cloudCatalogue, drawioIconKey, fullCloudName, readCloudRef } from "./catalogue";
import { cloudProviderKeys, type CloudProvider } from "./model";

describe("cloudCatalogue", () => {
  it("has 167 entries: 45 AWS, 37 Azure, 35 Google Cloud, 34 Alibaba Cloud, 16 Kubernetes", () => {
    expect(cloudCatalogue).toHaveLength(167);
    const counts = Object.fromEntries(cloudProviderKeys.map((p) => [p, cloudCatalogue.filter((e) => e.provider === p).length]));
    expect(counts).toEqual({ aws: 45, azure: 37, gcp: 35, alibaba: 34, kubernetes: 16 });
  });

  it.each([
    ["aws", "msk", "Managed Streaming for Apache Kafka", "Analytics", "queue"],
    ["aws", "cloudfront", "CloudFront", "Networking", "external"],
    ["aws", "glue", "Glue", "Analytics", "service"],
    ["azure", "static_web_apps", "Static Apps", "Web", "client"],
    ["azure", "redis", "Cache Redis", "Databases", "cache"],
    ["gcp", "container_registry", "Artifact Registry", "Containers", "storage"],
    ["gcp", "cloud_machine_learning", "Vertex AI", "AI", "service"],
    ["alibaba", "dns", "Alibaba Cloud DNS", "Networking", "external"],
    ["alibaba", "oss", "Object Storage Service (OSS)", "Storage", "storage"],
    ["kubernetes", "control_plane", "Control plane", "Cluster", "service"],
  ])("%s %s", (provider, id, label, category, type) => {
    expect(catalogueEntry(provider, id)).toMatchObject({ provider, id, label, category, type });
  });

  it("keeps ids unique within a provider and icon keys unique in the whole catalogue", () => {
    expect(new Set(cloudCatalogue.map((e) => `${e.provider}:${e.id}`)).size).toBe(167);
    const keys = cloudCatalogue.map((e) => drawioIconKey(e.drawio));
    expect(keys.every((key) => key !== undefined)).toBe(true);
    expect(new Set(keys).size).toBe(167);
    for (const entry of cloudCatalogue) expect(catalogueEntryByIcon(entry.drawio)).toBe(entry);
  });

  const patterns: Record<CloudProvider, RegExp> = {
    aws: /shape=mxgraph\.aws4\.resourceIcon;resIcon=mxgraph\.aws4\.[a-z0-9_]+;/,
    azure: /image=img\/lib\/azure2\/[a-z_]+\/[A-Za-z0-9_]+\.svg;/,
    gcp: /shape=mxgraph\.gcp2\.hexIcon;prIcon=[a-z_]+;/,
    alibaba: /shape=mxgraph\.alibaba_cloud\.[a-z_]+;/,
    kubernetes: /shape=mxgraph\.kubernetes\.icon2;prIcon=[a-z_]+;/,
  };
  it("writes each style by its provider's pattern", () => {
    for (const entry of cloudCatalogue) expect(entry.drawio).toMatch(patterns[entry.provider]);
  });
});

describe("drawioIconKey", () => {
  it.each([
    ["shape=mxgraph.aws4.resourceIcon;resIcon=mxgraph.aws4.Lambda;", "mxgraph.aws4.lambda"],
    ["image;html=1;image=img/lib/azure2/compute/Function_Apps.svg;", "function_apps.svg"],
    ["shape=mxgraph.gcp2.hexIcon;prIcon=cloud_run;", "mxgraph.gcp2.hexicon|cloud_run"],
    ["shape=mxgraph.alibaba_cloud.ecs_elastic_compute_service;", "mxgraph.alibaba_cloud.ecs_elastic_compute_service"],
    ["shape=mxgraph.aws4.lambda_function;", "mxgraph.aws4.lambda_function"],
    ["rounded=1;whiteSpace=wrap;", undefined],
  ])("%s", (style, key) => {
    expect(drawioIconKey(style)).toBe(key);
  });
});

describe("fullCloudName and readCloudRef", () => {
  it.each([
    ["aws", "ec2", "AWS EC2"],
    ["gcp", "cloud_run", "Google Cloud Run"],
    ["gcp", "bigquery", "Google BigQuery"],
    ["azure", "openai", "Azure OpenAI"],
    ["azure", "virtual_machine", "Azure Virtual Machine"],
    ["alibaba", "dns", "Alibaba Cloud DNS"],
    ["alibaba", "ecs", "Alibaba Cloud ECS"],
    ["kubernetes", "pod", "Kubernetes Pod"],
  ])("%s %s is %s", (provider, service, name) => {
    expect(fullCloudName({ cloud: { provider: provider as CloudProvider, service } })).toBe(name);
  });

  it("is empty without a cloud service", () => {
    expect(fullCloudName({})).toBe("");
  });

  it.each([
    ["aws:lambda", { provider: "aws", service: "lambda" }],
    [{ provider: "gcp", service: "cloud_sql" }, { provider: "gcp", service: "cloud_sql" }],
    ["aws:nope", undefined],
    ["lambda", undefined],
    [{ provider: "aws" }, undefined],
    [{ provider: "constructor", service: "x" }, undefined],
    [5, undefined],
  ])("reads %j", (value, expected) => {
    expect(readCloudRef(value)).toEqual(expected);
  });
});
