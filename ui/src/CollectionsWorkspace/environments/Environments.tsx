// Environments in the Collections view: the picker and the panel switch in the header, and the
// variables panel, the environment dialogs and the variable popover beside the editor. An address
// that names an environment selects it and opens the panel.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";
import { currentLocation } from "../../shell/routes";
import { environmentGroupsQuery, environmentsQuery } from "../data";
import { selectedEnvironmentId } from "../editor/variables";
import type { Context } from "../operations";
import { parse } from "../routes";
import { useCollectionsStore } from "../store";
import { CreateEnvironmentDialog, DeleteEnvironmentDialog, GroupDialog } from "./EnvironmentDialogs";
import { EnvironmentPicker } from "./EnvironmentPicker";
import { groupOf } from "./model";
import { canWriteEnvironments, createEnvironment, deleteEnvironment, updateGroup } from "./operations";
import { usePopover } from "./popoverState";
import { openEnvironmentDialog, selectEnvironment, setPanelOpen, togglePanel, useEnvironmentDialog, useEnvironmentPanel } from "./selection";
import { panelTexts } from "./strings";
import { VariablePopover } from "./VariablePopover";
import { VariablesPanel } from "./VariablesPanel";
import "./environments.css";

function useEnvironmentLists(context: Context) {
  const groups = useQuery(environmentGroupsQuery(context.organizationId, context.workspaceId));
  const environments = useQuery(environmentsQuery(context.organizationId, context.workspaceId));
  useEnvironmentPanel((s) => s.selection);
  const list = environments.data ?? [];
  const selectedId = selectedEnvironmentId(context.organizationId, context.workspaceId, environments.isSuccess ? list : undefined);
  return { groups: groups.data ?? [], environments: list, loaded: environments.isSuccess, selectedId, selected: list.find((e) => e.id === selectedId) };
}

export function EnvironmentBar({ context }: { context: Context }) {
  const { groups, environments, selectedId } = useEnvironmentLists(context);
  const open = useEnvironmentPanel((s) => s.open);
  return (
    <div className="environment-bar">
      <EnvironmentPicker
        groups={groups}
        environments={environments}
        selectedId={selectedId}
        canCreate={canWriteEnvironments()}
        onSelect={(id) => selectEnvironment(context.organizationId, context.workspaceId, id)}
        onCreate={() => openEnvironmentDialog({ kind: "create" })}
      />
      <button type="button" className="variables-toggle" aria-pressed={open} onClick={togglePanel}>
        {panelTexts.open}
      </button>
    </div>
  );
}

/** The environment an address names when the view opens, read once before the view rewrites it. */
function useAddressedEnvironment(workspaceId: string): string | null {
  const [wanted] = useState(() => {
    const route = parse(currentLocation());
    return route.kind === "workspace" && route.workspaceId === workspaceId && route.resource?.kind === "environment" ? route.resource.id : null;
  });
  return wanted;
}

export function EnvironmentSide({ context }: { context: Context }) {
  const { groups, environments, loaded, selected } = useEnvironmentLists(context);
  const open = useEnvironmentPanel((s) => s.open);
  const dialog = useEnvironmentDialog((s) => s.dialog);
  const popover = usePopover((s) => s.target);
  const close = () => openEnvironmentDialog(null);

  const wanted = useAddressedEnvironment(context.workspaceId);
  const handled = useRef(false);
  useEffect(() => {
    if (wanted === null || handled.current || !loaded) return;
    handled.current = true;
    if (environments.some((e) => e.id === wanted)) {
      selectEnvironment(context.organizationId, context.workspaceId, wanted);
      setPanelOpen(true);
    } else useCollectionsStore.setState({ notFound: "environment" });
  }, [wanted, loaded, environments, context.organizationId, context.workspaceId]);

  const deleting = dialog?.kind === "delete" ? environments.find((e) => e.id === dialog.environmentId) : undefined;
  const editing = dialog?.kind === "group" ? groups.find((g) => g.id === dialog.groupId) : undefined;
  return (
    <>
      {open && (
        <VariablesPanel
          context={context}
          environment={selected}
          groups={groups}
          onEditGroup={(group) => openEnvironmentDialog({ kind: "group", groupId: group.id })}
          onDelete={(environment) => openEnvironmentDialog({ kind: "delete", environmentId: environment.id })}
        />
      )}
      {dialog?.kind === "create" && (
        <CreateEnvironmentDialog
          groups={groups}
          preselectedGroupId={selected?.groupId}
          onCreate={(name, groupName) => void createEnvironment(context, name, groupName)}
          onClose={close}
        />
      )}
      {editing && <GroupDialog group={editing} onSave={(name, keys) => updateGroup(context, editing, name, keys)} onClose={close} />}
      {deleting && (
        <DeleteEnvironmentDialog environment={deleting} groupName={groupOf(groups, deleting.groupId).name} onDelete={() => void deleteEnvironment(context, deleting)} onClose={close} />
      )}
      {popover && <VariablePopover context={context} target={popover} />}
    </>
  );
}
