// The popover of a clicked "{{name}}": its value in the globals, the selected environment and each
// collection or folder scope of the request, each editable where it is stored, placed by the click.
import { useEffect, useLayoutEffect, useRef } from "react";
import { ValueField } from "./ValueField";
import { useQuery } from "@tanstack/react-query";
import { pushEscape } from "../../shell/escape";
import { environmentsQuery } from "../data";
import { variableLayers } from "../editor/variables";
import type { Context } from "../operations";
import { placeOf, selectItem } from "../store";
import { canWriteEnvironments, setVariable, writeScopeVariable } from "./operations";
import { popoverPlacement } from "./placement";
import { closePopover, type PopoverTarget } from "./popoverState";
import { setPanelOpen, useEnvironmentPanel } from "./selection";
import { popoverTexts as t } from "./strings";
import { namesSetByScripts } from "./usage";

const own = (map: Readonly<Record<string, string>>, name: string) => Object.prototype.hasOwnProperty.call(map, name);

export function VariablePopover({ context, target }: { context: Context; target: PopoverTarget }) {
  const { name } = target;
  const box = useRef<HTMLDivElement>(null);
  // Reads again when the lists or the selection change.
  useQuery(environmentsQuery(context.organizationId, context.workspaceId));
  useEnvironmentPanel((s) => s.selection);
  const layers = variableLayers({ id: target.requestId }, context);
  const environment = layers.selected;
  const variable = environment?.variables.find((v) => v.key === name);
  const inheritedScriptSets = layers.chain.some((link) => namesSetByScripts(JSON.stringify(link.settings.scripts)).includes(name));
  const showGlobal = own(layers.globals, name) || inheritedScriptSets;
  const inScopes = layers.chain.some((link) => own(link.settings.variables, name));
  const missing = !variable && !own(layers.globals, name) && !inScopes;
  const placement = popoverPlacement(target.at, { width: window.innerWidth, height: window.innerHeight });

  useLayoutEffect(() => pushEscape(closePopover), []);
  useEffect(() => {
    const outside = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) closePopover();
    };
    document.addEventListener("mousedown", outside, true);
    return () => document.removeEventListener("mousedown", outside, true);
  }, []);

  return (
    <div
      ref={box}
      className="var-popover"
      role="dialog"
      aria-label={t.label(name)}
      data-missing={missing}
      style={{ left: placement.left, width: placement.width, minHeight: placement.minHeight, ...(placement.top !== undefined ? { top: placement.top } : { bottom: placement.bottom }) }}
    >
      <header>
        <code>{`{{${name}}}`}</code>
        {missing && <span className="var-missing-mark">{t.missing}</span>}
        <button type="button" className="icon-button" aria-label={t.close} title={t.close} onClick={closePopover}>
          ×
        </button>
      </header>
      {showGlobal && (
        <section data-section="global">
          <h3>{t.global}</h3>
          <input aria-label={t.global} readOnly value={layers.globals[name] ?? ""} placeholder={inheritedScriptSets ? t.globalInherited : t.globalNone} />
        </section>
      )}
      <section data-section="environment">
        <h3>{environment ? t.environment(environment.name) : t.environmentNone}</h3>
        <ValueField
          label={environment ? t.environment(environment.name) : t.environmentNone}
          value={variable?.value ?? ""}
          placeholder={environment ? t.notDefined : t.selectFirst}
          disabled={!environment || !canWriteEnvironments()}
          secret={variable?.isSecret}
          onCommit={(value) => void setVariable(context, { key: name, value })}
          onEnter={closePopover}
        />
        <button
          type="button"
          onClick={() => {
            setPanelOpen(true, name);
            closePopover();
          }}
        >
          {t.openEnvironment}
        </button>
      </section>
      {layers.chain.length === 0 ? (
        <p className="collections-empty">{t.noScopes}</p>
      ) : (
        layers.chain.map((link) => (
          <section key={link.id} data-section={link.kind} data-scope={link.id}>
            <h3>{t.scope(link.kind, link.name)}</h3>
            <ValueField
              label={`${link.name} · ${name}`}
              value={link.settings.variables[name] ?? ""}
              placeholder={t.notSet}
              onCommit={(value) => void writeScopeVariable(context, { kind: link.kind, id: link.id }, name, value)}
              onEnter={closePopover}
            />
            <button
              type="button"
              onClick={() => {
                const collectionId = placeOf(target.requestId)?.collectionId ?? link.id;
                selectItem({ kind: link.kind, id: link.id }, collectionId, "Variables");
                closePopover();
              }}
            >
              {t.openScope}
            </button>
          </section>
        ))
      )}
    </div>
  );
}
