// What the fields of one request know of its variables: the current values, the names completion
// offers (every value's name, the group's keys, names its scripts set, the dynamic variables),
// which are secret, and the popover a reference opens.
import type { FieldVariables } from "../editor/fields";
import { variableLayers } from "../editor/variables";
import type { Context } from "../operations";
import type { RequestDraft } from "../../requests/model";
import { DYNAMIC_VARIABLES } from "../../run/templates";
import { layeredVariables } from "../editor/variables";
import { groupsOf } from "./operations";
import { openPopover } from "./popoverState";
import { namesSetByScripts } from "./usage";

export function fieldVariablesFor(draft: RequestDraft, context: Context): FieldVariables {
  const layers = () => variableLayers(draft, context);
  return {
    values: () => {
      const l = layers();
      return layeredVariables([l.globals, l.inherited, l.environment, l.local]);
    },
    names: () => {
      const l = layers();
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
      const l = layers();
      return Object.prototype.hasOwnProperty.call(l.local, name) || (l.selected?.variables.some((v) => v.key === name && v.isSecret) ?? false);
    },
    open: (name, at) => openPopover({ name, at, requestId: draft.id }),
  };
}
