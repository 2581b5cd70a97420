// The node palette: the catalogue's groups with the items offered for new nodes. A click adds the
// item to the canvas, a drag carries its template id to the drop point.
import { offeredGroups } from "../model/items";
import { editorTexts } from "./strings";
import { nodeDragType } from "./Canvas";
import { NodeIcon } from "./NodeIcon";

export type PaletteMode = "full" | "mini";

export function Palette({ mode, onAdd }: { mode: PaletteMode; onAdd: (templateId: string) => void }) {
  return (
    <nav className="flows-palette" data-mode={mode} aria-label={editorTexts.palette}>
      {offeredGroups().map(({ group, items }) => (
        <section key={group.id} className="flows-palette-group" data-tone={group.tone}>
          <h3 title={group.description}>{group.label}</h3>
          <ul>
            {items.map((item) => (
              <li key={item.id}>
                <button
                  type="button"
                  draggable
                  data-template-id={item.id}
                  title={mode === "mini" ? `${item.label}: ${item.configSummary}` : item.configSummary}
                  aria-label={editorTexts.addNode(item.label)}
                  onClick={() => onAdd(item.id)}
                  onDragStart={(event) => {
                    event.dataTransfer.setData(nodeDragType, item.id);
                    event.dataTransfer.effectAllowed = "copy";
                  }}
                >
                  <NodeIcon templateId={item.id} />
                  {mode === "full" && <span>{item.label}</span>}
                </button>
              </li>
            ))}
          </ul>
        </section>
      ))}
    </nav>
  );
}
