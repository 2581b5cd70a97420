// The inspector beside the canvas: the map's name, description, counts and clouds; the selected
// node's texts, type, cloud service, link, linked collection and tags; or the selected call.
import { useState } from "react";
import { workspacePath } from "../../CollectionsWorkspace/routes";
import { navigate } from "../../shell/routes";
import {
  cloudCatalogue,
  cloudProviderKeys,
  cloudProviders,
  nodeTypeKeys,
  nodeTypes,
  protocolKeys,
  protocols,
  type CloudProvider,
  type MapEdge,
  type MapLinks,
  type MapNode,
  type ServiceMap,
} from "../serviceMap";
import { inspectorTexts } from "../strings";
import { providersUsed, readTags } from "./canvasRules";
import type { Selection } from "./MapDrawing";

const withText = <T extends object, K extends keyof T>(record: T, key: K, text: string): T => {
  const next = { ...record };
  if (text === "") delete next[key];
  else (next as Record<K, unknown>)[key] = text;
  return next;
};

function withUrl(node: MapNode, url: string): MapNode {
  const links: MapLinks = withText(node.links ?? {}, "url", url);
  const next: MapNode = { ...node, links };
  if (Object.keys(links).length === 0) delete next.links;
  return next;
}

/** The tags field keeps what is typed (its node remounts it); the map gets the tags read from it. */
function TagsField({ node, onChange }: { node: MapNode; onChange(node: MapNode): void }) {
  const [text, setText] = useState((node.tags ?? []).join(", "));
  return (
    <label>
      {inspectorTexts.tags}
      <input
        value={text}
        placeholder={inspectorTexts.tagsHint}
        onChange={(event) => {
          setText(event.target.value);
          const tags = readTags(event.target.value);
          const next: MapNode = { ...node, tags };
          if (tags.length === 0) delete next.tags;
          onChange(next);
        }}
      />
    </label>
  );
}

function NodeInspector({ node, workspaceId, onChange, onDelete }: { node: MapNode; workspaceId: string; onChange(node: MapNode): void; onDelete(): void }) {
  const provider = node.cloud?.provider ?? "";
  const services = provider === "" ? [] : cloudCatalogue.filter((entry) => entry.provider === provider);
  const url = node.links?.url ?? "";
  const collectionId = node.links?.collectionId;
  const safeUrl = /^https?:\/\//i.test(url) ? url : null;
  return (
    <section className="map-inspector-section" data-node={node.id}>
      <h3>{inspectorTexts.node}</h3>
      <label>
        {inspectorTexts.name}
        <input value={node.label} onChange={(event) => onChange({ ...node, label: event.target.value })} />
      </label>
      <label>
        {inspectorTexts.type}
        <select value={node.type} onChange={(event) => onChange({ ...node, type: event.target.value as MapNode["type"] })}>
          {nodeTypeKeys.map((key) => (
            <option key={key} value={key}>
              {nodeTypes[key].label}
            </option>
          ))}
        </select>
      </label>
      <label>
        {inspectorTexts.provider}
        <select
          value={provider}
          onChange={(event) => {
            const next = { ...node };
            // A new provider needs a service of its own before the node has a cloud again.
            delete next.cloud;
            const chosen = event.target.value as CloudProvider | "";
            if (chosen !== "") {
              const first = cloudCatalogue.find((entry) => entry.provider === chosen)!;
              next.cloud = { provider: chosen, service: first.id };
            }
            onChange(next);
          }}
        >
          <option value="">{inspectorTexts.noProvider}</option>
          {cloudProviderKeys.map((key) => (
            <option key={key} value={key}>
              {cloudProviders[key].label}
            </option>
          ))}
        </select>
      </label>
      {provider !== "" && (
        <label>
          {inspectorTexts.service}
          <select value={node.cloud?.service ?? ""} onChange={(event) => onChange({ ...node, cloud: { provider: provider as CloudProvider, service: event.target.value } })}>
            {services.map((entry) => (
              <option key={entry.id} value={entry.id}>
                {entry.label}
              </option>
            ))}
          </select>
        </label>
      )}
      <label>
        {inspectorTexts.description}
        <textarea rows={3} value={node.description ?? ""} onChange={(event) => onChange(withText(node, "description", event.target.value))} />
      </label>
      <label>
        {inspectorTexts.url}
        <input type="url" value={url} placeholder="https://" onChange={(event) => onChange(withUrl(node, event.target.value))} />
      </label>
      {safeUrl && (
        <a className="map-inspector-link" href={safeUrl} target="_blank" rel="noopener noreferrer">
          {inspectorTexts.openUrl}
        </a>
      )}
      {collectionId && (
        <p className="map-inspector-collection">
          <span>
            {inspectorTexts.collection}: <code>{collectionId}</code>
          </span>
          <button type="button" onClick={() => navigate(workspacePath(workspaceId, { kind: "collection", id: collectionId }))}>
            {inspectorTexts.openCollection}
          </button>
        </p>
      )}
      <TagsField node={node} onChange={onChange} />
      <button type="button" className="danger" onClick={onDelete}>
        {inspectorTexts.deleteNode}
      </button>
    </section>
  );
}

function EdgeInspector({ edge, map, onChange, onDelete }: { edge: MapEdge; map: ServiceMap; onChange(edge: MapEdge): void; onDelete(): void }) {
  const labelOf = (id: string) => map.nodes.find((node) => node.id === id)?.label ?? id;
  return (
    <section className="map-inspector-section" data-edge={edge.id}>
      <h3>{inspectorTexts.edge}</h3>
      <p className="diagram-muted">{inspectorTexts.from(labelOf(edge.from), labelOf(edge.to))}</p>
      <label>
        {inspectorTexts.protocol}
        <select value={edge.protocol} onChange={(event) => onChange({ ...edge, protocol: event.target.value as MapEdge["protocol"] })}>
          {protocolKeys.map((key) => (
            <option key={key} value={key}>
              {protocols[key]}
            </option>
          ))}
        </select>
      </label>
      <label>
        {inspectorTexts.edgeLabel}
        <input value={edge.label ?? ""} onChange={(event) => onChange(withText(edge, "label", event.target.value))} />
      </label>
      <label className="map-inspector-check">
        <input
          type="checkbox"
          checked={edge.async === true}
          onChange={(event) => {
            const next = { ...edge };
            if (event.target.checked) next.async = true;
            else delete next.async;
            onChange(next);
          }}
        />
        {inspectorTexts.async}
      </label>
      <button type="button" className="danger" onClick={onDelete}>
        {inspectorTexts.deleteEdge}
      </button>
    </section>
  );
}

function MapInspector({ map, onChange }: { map: ServiceMap; onChange(map: ServiceMap): void }) {
  const used = providersUsed(map);
  return (
    <section className="map-inspector-section">
      <h3>{inspectorTexts.map}</h3>
      <label>
        {inspectorTexts.name}
        <input value={map.name} onChange={(event) => onChange({ ...map, name: event.target.value })} />
      </label>
      <label>
        {inspectorTexts.description}
        <textarea rows={3} value={map.description ?? ""} onChange={(event) => onChange(withText(map, "description", event.target.value))} />
      </label>
      <p className="map-inspector-counts">{inspectorTexts.counts(map.nodes.length, map.edges.length)}</p>
      <p className="map-inspector-providers">
        {inspectorTexts.providers}: {used.length === 0 ? inspectorTexts.noProviders : used.map((key) => cloudProviders[key].label).join(", ")}
      </p>
    </section>
  );
}

export function Inspector({
  map,
  selection,
  workspaceId,
  onChange,
  onDelete,
}: {
  map: ServiceMap;
  selection: Selection;
  workspaceId: string;
  onChange(map: ServiceMap): void;
  onDelete(): void;
}) {
  const node = selection?.kind === "node" ? map.nodes.find((n) => n.id === selection.id) : undefined;
  const edge = selection?.kind === "edge" ? map.edges.find((e) => e.id === selection.id) : undefined;
  return (
    <aside className="map-inspector" aria-label={inspectorTexts.label}>
      {node ? (
        <NodeInspector
          key={node.id}
          node={node}
          workspaceId={workspaceId}
          onDelete={onDelete}
          onChange={(next) => onChange({ ...map, nodes: map.nodes.map((n) => (n.id === next.id ? next : n)) })}
        />
      ) : edge ? (
        <EdgeInspector key={edge.id} edge={edge} map={map} onDelete={onDelete} onChange={(next) => onChange({ ...map, edges: map.edges.map((e) => (e.id === next.id ? next : e)) })} />
      ) : (
        <MapInspector map={map} onChange={onChange} />
      )}
    </aside>
  );
}
