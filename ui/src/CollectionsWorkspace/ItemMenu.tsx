// The actions button of a tree row and its menu: the registered actions that apply to the item,
// with the new-request menu's protocols; write actions are disabled without the permission.
import { useEffect, useRef, useState } from "react";
import { newRequestMenuOrder } from "../requests/model";
import { useEscape } from "../shell/escape";
import { type ActionHost, actionsFor } from "./actions";
import { canWrite, type TreeItem } from "./operations";
import { treeTexts } from "./strings";

export function ItemMenu({ item, name, host }: { item: TreeItem; name: string; host: ActionHost }) {
  const [open, setOpen] = useState(false);
  const [protocols, setProtocols] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const close = () => {
    setOpen(false);
    setProtocols(false);
  };
  useEscape(open, close);
  useEffect(() => {
    if (!open) return;
    const onDown = (event: PointerEvent) => {
      if (!box.current?.contains(event.target as Node)) close();
    };
    document.addEventListener("pointerdown", onDown);
    return () => document.removeEventListener("pointerdown", onDown);
  }, [open]);
  const writable = canWrite();
  return (
    <div className="item-menu" ref={box} onPointerDown={(event) => event.stopPropagation()}>
      <button type="button" className="icon item-menu-button" aria-label={treeTexts.actionsFor(name)} aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen(!open)}>
        ⋯
      </button>
      {open && (
        <ul className="item-menu-list" role="menu" aria-label={treeTexts.actionsFor(name)}>
          {actionsFor(item, host).map((action) => (
            <li key={action.id} role="none">
              <button
                type="button"
                role="menuitem"
                disabled={action.writes && !writable}
                aria-expanded={action.protocolMenu ? protocols : undefined}
                onClick={() => {
                  if (action.protocolMenu) {
                    setProtocols(!protocols);
                    return;
                  }
                  close();
                  action.perform(item, host);
                }}
              >
                {action.label}
              </button>
              {action.protocolMenu && protocols && (
                <ul className="item-menu-sub" role="menu" aria-label={action.label}>
                  {newRequestMenuOrder.map((entry) => (
                    <li key={entry} role="none">
                      <button
                        type="button"
                        role="menuitem"
                        onClick={() => {
                          close();
                          action.perform(item, host, entry);
                        }}
                      >
                        {entry}
                      </button>
                    </li>
                  ))}
                </ul>
              )}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
