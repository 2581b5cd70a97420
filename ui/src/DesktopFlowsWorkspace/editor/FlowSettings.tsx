// The flow's Settings section: name, description, tags and status.
import { useState } from "react";
import { flowStatuses, maxTags, readTags, type Flow, type FlowStatus } from "../model/records";
import { useFlowsStore } from "../store/flowsStore";
import { editorTexts, statusLabels } from "./strings";

export function FlowSettings({ flow }: { flow: Flow }) {
  const update = useFlowsStore((s) => s.update);
  const setStatus = useFlowsStore((s) => s.setStatus);
  const [tags, setTags] = useState(flow.tags.join(", "));
  return (
    <form className="flows-settings" onSubmit={(e) => e.preventDefault()} aria-label={editorTexts.flowSettings}>
      <label className="flows-field">
        <span>{editorTexts.flowName}</span>
        <input value={flow.name} maxLength={120} onChange={(e) => update(flow.id, (f) => ({ ...f, name: e.target.value }))} />
      </label>
      <label className="flows-field">
        <span>{editorTexts.flowDescription}</span>
        <textarea rows={4} value={flow.description} onChange={(e) => update(flow.id, (f) => ({ ...f, description: e.target.value }))} />
      </label>
      <label className="flows-field">
        <span>{editorTexts.flowTags(maxTags)}</span>
        <input
          value={tags}
          onChange={(e) => {
            setTags(e.target.value);
            const next = readTags(e.target.value.split(","));
            update(flow.id, (f) => (f.tags.join("\n") === next.join("\n") ? f : { ...f, tags: next }));
          }}
        />
      </label>
      <label className="flows-field">
        <span>{editorTexts.flowStatus}</span>
        <select value={flow.status} onChange={(e) => setStatus(flow.id, e.target.value as FlowStatus)}>
          {flowStatuses.map((s) => <option key={s} value={s}>{statusLabels[s]}</option>)}
        </select>
      </label>
    </form>
  );
}
