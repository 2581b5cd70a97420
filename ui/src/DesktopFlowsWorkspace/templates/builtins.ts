// The three templates built into the interface, offered on the first visit and in the library's
// Templates filter, and the flow made locally from one under fresh ids.
import { newNode } from "../model/factory";
import { emptyFlow, newUuid, type Connection, type Flow, type FlowNode } from "../model/records";
import { outputTone } from "../editor/geometry";
import { templateTexts } from "../editor/strings";

export interface TemplateNode {
  id: string;
  templateId: string;
  x: number;
  y: number;
  name?: string;
  settings?: Record<string, string>;
}

export interface TemplateLink {
  id: string;
  from: string;
  /** The output index the link leaves from. */
  output: number;
  to: string;
}

export interface BuiltinTemplate {
  id: string;
  name: string;
  description: string;
  /** The flow's name, numbered like "Untitled Flow {n}". */
  flowName: string;
  tags: string[];
  triggerLabel: string;
  nodes: TemplateNode[];
  links: TemplateLink[];
}

export const builtinTemplates: readonly BuiltinTemplate[] = [
  {
    id: "request-monitor",
    name: "Request monitor",
    description: "Scheduled checks, branching, and ops alerting.",
    flowName: "Request Monitor",
    tags: ["monitoring", "http", "ops"],
    triggerLabel: "Schedule",
    nodes: [
      { id: "schedule", templateId: "trigger-schedule", x: 80, y: 230, settings: { triggerMode: "cron", cronExpression: "*/15 * * * *", timezone: "UTC" } },
      { id: "check", templateId: "request-http", x: 290, y: 230, name: "Check endpoint", settings: { requestSource: "inline", method: "GET", url: "{{env.BASE_URL}}/health", failOnErrorStatus: "false" } },
      { id: "healthy", templateId: "logic-if", x: 500, y: 230, name: "Healthy?" },
      { id: "ok", templateId: "end-success", x: 710, y: 155 },
      { id: "alert", templateId: "notify-chat", x: 710, y: 305, name: "Alert ops", settings: { channel: "notify-chat", provider: "slack", messageTemplate: "Health check answered {{previous.statusCode}}" } },
      { id: "failed", templateId: "end-error", x: 920, y: 305 },
    ],
    links: [
      { id: "schedule-check", from: "schedule", output: 0, to: "check" },
      { id: "check-healthy", from: "check", output: 0, to: "healthy" },
      { id: "healthy-ok", from: "healthy", output: 0, to: "ok" },
      { id: "healthy-alert", from: "healthy", output: 1, to: "alert" },
      { id: "alert-failed", from: "alert", output: 0, to: "failed" },
    ],
  },
  {
    id: "customer-onboarding",
    name: "Customer onboarding",
    description: "Signup trigger, welcome email, CRM, and activation branch.",
    flowName: "Customer Onboarding",
    tags: ["signup", "email", "crm"],
    triggerLabel: "Form submitted",
    nodes: [
      { id: "signup", templateId: "trigger-form", x: 80, y: 230, name: "Signup form", settings: { triggerMode: "form" } },
      { id: "validate", templateId: "data-json-schema", x: 290, y: 230, name: "Validate signup", settings: { value: "{{input.body}}", schema: '{"type":"object","required":["email"]}' } },
      { id: "welcome", templateId: "notify-email", x: 500, y: 230, name: "Welcome email", settings: { channel: "notify-email", to: "{{input.body.email}}", subject: "Welcome aboard" } },
      { id: "crm", templateId: "request-http", x: 710, y: 230, name: "Create CRM deal", settings: { requestSource: "inline", method: "POST", url: "{{env.CRM_URL}}/deals", failOnErrorStatus: "true" } },
      { id: "wait", templateId: "delay-wait", x: 920, y: 230, name: "Wait two days", settings: { timingMode: "delay-wait", duration: "48h" } },
      { id: "activated", templateId: "logic-if", x: 1130, y: 230, name: "Activated?" },
      { id: "done", templateId: "end-success", x: 1340, y: 155, name: "Activated" },
      { id: "follow-up", templateId: "end-success", x: 1340, y: 305, name: "Follow up" },
    ],
    links: [
      { id: "signup-validate", from: "signup", output: 0, to: "validate" },
      { id: "validate-welcome", from: "validate", output: 0, to: "welcome" },
      { id: "welcome-crm", from: "welcome", output: 0, to: "crm" },
      { id: "crm-wait", from: "crm", output: 0, to: "wait" },
      { id: "wait-activated", from: "wait", output: 0, to: "activated" },
      { id: "activated-done", from: "activated", output: 0, to: "done" },
      { id: "activated-follow-up", from: "activated", output: 1, to: "follow-up" },
    ],
  },
  {
    id: "approval-loop",
    name: "Approval loop",
    description: "Repeat approval actions for every approver.",
    flowName: "Approval Loop",
    tags: ["approval", "loop", "finance"],
    triggerLabel: "Manual run",
    nodes: [
      { id: "start", templateId: "trigger-manual", x: 80, y: 155, settings: { triggerMode: "manual" } },
      { id: "approvers", templateId: "logic-loop", x: 290, y: 155, name: "Every approver", settings: { loopMode: "items", itemsExpression: "{{input.approvers}}", maxItems: "1000" } },
      { id: "ask", templateId: "request-http", x: 500, y: 80, name: "Ask approver", settings: { requestSource: "inline", method: "POST", url: "{{env.APPROVALS_URL}}/requests", failOnErrorStatus: "true" } },
      { id: "done", templateId: "end-success", x: 500, y: 230 },
    ],
    links: [
      { id: "start-approvers", from: "start", output: 0, to: "approvers" },
      { id: "approvers-ask", from: "approvers", output: 0, to: "ask" },
      { id: "approvers-done", from: "approvers", output: 1, to: "done" },
    ],
  },
];

export const builtinTemplate = (id: string): BuiltinTemplate | undefined => builtinTemplates.find((t) => t.id === id);

/** A new local flow from `template`, numbered `n`, every id fresh. */
export function flowFromTemplate(template: BuiltinTemplate, n: number): Flow {
  const ids = new Map<string, string>();
  const nodes: FlowNode[] = template.nodes.map((spec) => {
    const made = newNode(spec.templateId, spec)!;
    const node: FlowNode = { ...made, id: `node:${spec.id}:${newUuid()}`, name: spec.name ?? made.name };
    // The item's defaults, then the template's own settings over them.
    if (spec.settings) node.configJson = JSON.stringify({ ...(made.configJson ? JSON.parse(made.configJson) : {}), ...spec.settings });
    ids.set(spec.id, node.id);
    return node;
  });
  const byId = new Map(nodes.map((node) => [node.id, node]));
  const connections: Connection[] = template.links.map((link) => {
    const from = byId.get(ids.get(link.from)!)!;
    const connection: Connection = {
      id: `edge:${link.id}:${newUuid()}`,
      from: from.id,
      fromPort: `output-${link.output}`,
      to: ids.get(link.to)!,
      toPort: "input",
      tone: outputTone(from, link.output),
    };
    const label = from.outputLabels?.[link.output];
    if (label) connection.label = label;
    return connection;
  });
  return {
    ...emptyFlow(`${template.flowName} ${n}`, `flow:${template.id}:${newUuid()}`),
    description: template.description,
    nodes,
    connections,
    tags: [...template.tags],
    triggerLabel: template.triggerLabel,
    updatedLabel: templateTexts.createdFromTemplate,
  };
}
