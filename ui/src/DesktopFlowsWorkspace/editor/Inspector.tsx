// The side panels about the selected node: the inspector (name, description and its tabs, of
// which Inputs and Outputs are built in) and Docs (the catalogue item's description).
import { itemById } from "../model/items";
import { outputIndex, type Flow, type FlowNode } from "../model/records";
import { useFlowsStore } from "../store/flowsStore";
import { editorTexts } from "./strings";
import { updateNode } from "./editing";
import { inspectorTab, inspectorTabs, registerInspectorTab, type InspectorTabId, type InspectorTabProps } from "./extensions";
import { outputCount } from "./geometry";

export function Inspector({ flow, node, tab, onTab, onClose }: {
  flow: Flow;
  node: FlowNode;
  tab: InspectorTabId | null;
  onTab: (tab: InspectorTabId) => void;
  onClose: () => void;
}) {
  const update = useFlowsStore((s) => s.update);
  const tabs = inspectorTabs();
  const shown = tab && tabs.includes(tab) ? tab : tabs[0];
  const Tab = shown ? inspectorTab(shown) : undefined;
  const edit = (change: Partial<Pick<FlowNode, "name" | "description">>) => update(flow.id, (f) => updateNode(f, node.id, change));
  return (
    <aside className="flows-panel" aria-label={editorTexts.inspector}>
      <header>
        <h2>{editorTexts.inspector}</h2>
        <button type="button" aria-label={editorTexts.closePanel} onClick={onClose}>×</button>
      </header>
      <label className="flows-field">
        <span>{editorTexts.stepName}</span>
        <input value={node.name} maxLength={120} onChange={(e) => edit({ name: e.target.value })} />
      </label>
      <label className="flows-field">
        <span>{editorTexts.stepDescription}</span>
        <textarea rows={3} value={node.description} onChange={(e) => edit({ description: e.target.value })} />
      </label>
      <div className="flows-tabs" role="tablist" aria-label={editorTexts.inspectorTabs}>
        {tabs.map((id) => (
          <button key={id} type="button" role="tab" aria-selected={id === shown} onClick={() => onTab(id)}>{id}</button>
        ))}
      </div>
      {Tab && <div role="tabpanel"><Tab flow={flow} node={node} /></div>}
    </aside>
  );
}

/** The steps that run before `node`: everything with a path of connections into it. */
export function earlierSteps(flow: Flow, node: FlowNode): FlowNode[] {
  const seen = new Set<string>();
  const queue = [node.id];
  while (queue.length > 0) {
    const id = queue.shift()!;
    for (const c of flow.connections) {
      if (c.to === id && !seen.has(c.from) && c.from !== node.id) {
        seen.add(c.from);
        queue.push(c.from);
      }
    }
  }
  return flow.nodes.filter((n) => seen.has(n.id));
}

/** The template references a step can read, each with what it means. */
export function inputReferences(flow: Flow, node: FlowNode): Array<[reference: string, meaning: string]> {
  const references: Array<[string, string]> = [["{{input.…}}", editorTexts.refInput]];
  if (flow.connections.some((c) => c.to === node.id && c.from !== node.id)) {
    references.push(["{{previous.response}}", editorTexts.refPreviousResponse], ["{{previous.json.…}}", editorTexts.refPreviousJson], ["{{previous.statusCode}}", editorTexts.refPreviousStatus]);
  }
  for (const step of earlierSteps(flow, node)) {
    references.push([`{{nodes.${step.name}.json.…}}`, editorTexts.refStepJson(step.name)], [`{{nodes.${step.name}.response}}`, editorTexts.refStepResponse(step.name)]);
  }
  references.push(["{{env.NAME}}", editorTexts.refEnv]);
  return references;
}

function InputsTab({ flow, node }: InspectorTabProps) {
  return (
    <dl className="flows-references">
      {inputReferences(flow, node).map(([reference, meaning]) => (
        <div key={reference}>
          <dt><code>{reference}</code></dt>
          <dd>{meaning}</dd>
        </div>
      ))}
    </dl>
  );
}

function OutputsTab({ flow, node }: InspectorTabProps) {
  const names = new Map(flow.nodes.map((n) => [n.id, n.name]));
  return (
    <ul className="flows-outputs">
      {Array.from({ length: outputCount(node) }, (_, index) => {
        const targets = flow.connections.filter((c) => c.from === node.id && outputIndex(c.fromPort) === index).map((c) => names.get(c.to)).filter(Boolean);
        return (
          <li key={index}>
            <strong>{node.outputLabels?.[index] ?? editorTexts.outputPort}</strong>
            <span>{targets.length > 0 ? editorTexts.leadsTo(targets.join(", ")) : editorTexts.notConnected}</span>
          </li>
        );
      })}
    </ul>
  );
}

registerInspectorTab("Inputs", InputsTab);
registerInspectorTab("Outputs", OutputsTab);

export function Docs({ node, onClose }: { node: FlowNode; onClose: () => void }) {
  const item = itemById(node.templateId);
  return (
    <aside className="flows-panel" aria-label={editorTexts.docs}>
      <header>
        <h2>{item?.label ?? node.typeLabel}</h2>
        <button type="button" aria-label={editorTexts.closePanel} onClick={onClose}>×</button>
      </header>
      <p>{item?.description ?? node.description}</p>
      {item && <p className="flows-note">{item.configSummary}</p>}
    </aside>
  );
}
