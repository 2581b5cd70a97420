// What the fields of one request know of its variables: the current values, the names completion
// offers (every value's name, the group's keys, names its scripts set, the dynamic variables),
// which are secret, and the popover a reference opens. The layers are read once per value of the
// editor's context, which is made again whenever one of them changes.
import type { FieldVariables } from "../editor/fields";
import { layeredVariables, variableLayers, type VariableLayers } from "../editor/variables";
import type { Context } from "../operations";
import type { RequestDraft } from "../../requests/model";
import { DYNAMIC_VARIABLES } from "../../run/templates";
import { groupsOf } from "./operations";
import { openPopover } from "./popoverState";
import { namesSetByScripts } from "./usage";

export function fieldVariablesFor(draft: RequestDraft, context: Context): FieldVariables {
  let read: { layers: VariableLayers; values: Record<string, string> } | null = null;
  const layers = () => {
    if (read === null) {
      const l = variableLayers(draft, context);
      read = { layers: l, values: layeredVariables([l.globals, l.inherited, l.environment, l.local]) };
    }
    return read;
  };
  return {
    values: () => layers().values,
    names: () => {
      const l = layers().layers;
      const groupKeys = l.selected ? (groupsOf(context).find((g) => g.id === l.selected!.groupId)?.variableKeys ?? []) : [];
      return [
        ...Object.keys(l.globals),
        ...Object.keys(l.inherited),
        ...Object.keys(l.environment),
        ...Object.keys(l.local),
        ...groupKeys,
        ...namesSetByScripts(draft.settingsJson),
        ...DYNAMIC_VARIABLES.map((d) => d.name),
      ];
    },
    secret: (name) => {
      const l = layers().layers;
      return Object.prototype.hasOwnProperty.call(l.local, name) || (l.selected?.variables.some((v) => v.key === name && v.isSecret) ?? false);
    },
    open: (name, at) => openPopover({ name, at, requestId: draft.id }),
  };
}
