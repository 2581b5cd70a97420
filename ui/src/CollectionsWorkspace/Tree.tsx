// The tree panel: the name field with "New collection" and "Trash", search and filter, and the
// rows of collections, folders and requests; a press moved more than 4 pixels drags a request or
// folder onto a collection or folder.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import type { Request } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { displayName, hasMethodSelector, protocolBadge } from "../requests/model";
import type { ActionHost } from "./actions";
import { ItemMenu } from "./ItemMenu";
import type { TreeItem } from "./operations";
import { treeTexts } from "./strings";
import {
  type CollectionNode,
  type DragItem,
  type DropTarget,
  type FolderNode,
  type ShownRequest,
  type TreeFilter,
  treeFilters,
} from "./tree";

const dragThreshold = 4;

export interface TreeProps {
  nodes: CollectionNode[];
  search: string;
  filter: TreeFilter;
  onSearch(text: string): void;
  onFilter(filter: TreeFilter): void;
  openNodes: readonly string[];
  dirty: Readonly<Record<string, true>>;
  activeRequestId: string | null;
  selected: TreeItem | null;
  shown(request: Request): ShownRequest;
  canWrite: boolean;
  host: ActionHost;
  onToggle(id: string): void;
  onSelect(item: TreeItem): void;
  onCreateCollection(name: string): void;
  onOpenTrash(): void;
  onDrop(item: DragItem, target: DropTarget): void;
}

interface Drag {
  item: NonNullable<DragItem>;
  x: number;
  y: number;
  active: boolean;
}

function targetAt(x: number, y: number): DropTarget {
  const element = document.elementFromPoint(x, y)?.closest<HTMLElement>("[data-drop-kind]");
  if (!element) return null;
  return { kind: element.dataset.dropKind as "collection" | "folder", id: element.dataset.nodeId ?? "" };
}

export function Tree(props: TreeProps) {
  const [name, setName] = useState("");
  const [dragging, setDragging] = useState<NonNullable<DragItem> | null>(null);
  const [over, setOver] = useState<string | null>(null);
  const drag = useRef<Drag | null>(null);
  const justDragged = useRef(false);
  const onDrop = useRef(props.onDrop);
  useEffect(() => {
    onDrop.current = props.onDrop;
  });

  useEffect(() => {
    const move = (event: PointerEvent) => {
      const current = drag.current;
      if (!current) return;
      if (!current.active && Math.hypot(event.clientX - current.x, event.clientY - current.y) > dragThreshold) {
        current.active = true;
        setDragging(current.item);
      }
      if (current.active) {
        const target = targetAt(event.clientX, event.clientY);
        setOver(target ? `${target.kind}:${target.id}` : null);
      }
    };
    const up = (event: PointerEvent) => {
      const current = drag.current;
      drag.current = null;
      if (!current?.active) return;
      justDragged.current = true;
      setTimeout(() => (justDragged.current = false), 0);
      setDragging(null);
      setOver(null);
      onDrop.current(current.item, targetAt(event.clientX, event.clientY));
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    return () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
  }, []);

  const startDrag = (event: ReactPointerEvent, item: NonNullable<DragItem>) => {
    if (event.button !== 0 || !props.canWrite) return;
    drag.current = { item, x: event.clientX, y: event.clientY, active: false };
  };
  const searching = props.search.trim() !== "";
  const isOpen = (id: string) => searching || props.openNodes.includes(id);
  const click = (action: () => void) => () => {
    if (!justDragged.current) action();
  };

  const scopeRow = (kind: "collection" | "folder", id: string, label: string, count: number, depth: number) => {
    const open = isOpen(id);
    const isSelected = props.selected?.kind === kind && props.selected.id === id;
    return (
      <div
        className={`tree-row scope-row${isSelected ? " selected" : ""}${over === `${kind}:${id}` ? " drop-over" : ""}${dragging?.id === id ? " dragging" : ""}`}
        style={{ paddingLeft: 8 + depth * 16 }}
        data-node-kind={kind}
        data-node-id={id}
        data-drop-kind={kind}
        onPointerDown={kind === "folder" ? (event) => startDrag(event, { kind: "folder", id }) : undefined}
      >
        <button type="button" className="icon tree-toggle" aria-expanded={open} aria-label={open ? treeTexts.collapse(label) : treeTexts.expand(label)} onClick={() => props.onToggle(id)}>
          {open ? "▾" : "▸"}
        </button>
        <button type="button" className="tree-label" aria-current={isSelected || undefined} onClick={click(() => props.onSelect({ kind, id }))}>
          <span className="tree-name">{label}</span>
          <span className="tree-count" title={treeTexts.requestCount(count)}>
            {count}
          </span>
        </button>
        <ItemMenu item={{ kind, id }} name={label} host={props.host} />
      </div>
    );
  };

  const requestRow = (request: Request, depth: number) => {
    const shown = props.shown(request);
    const name = displayName(shown.name);
    const active = props.activeRequestId === request.id;
    return (
      <li key={request.id}>
        <div
          className={`tree-row request-row${active ? " selected" : ""}${dragging?.id === request.id ? " dragging" : ""}`}
          style={{ paddingLeft: 24 + depth * 16 }}
          data-node-kind="request"
          data-node-id={request.id}
          onPointerDown={(event) => startDrag(event, { kind: "request", id: request.id })}
        >
          <button type="button" className="tree-label" aria-current={active || undefined} onClick={click(() => props.onSelect({ kind: "request", id: request.id }))}>
            <span className="protocol-mark" data-protocol={shown.protocol}>
              {protocolBadge(shown.protocol)}
            </span>
            {hasMethodSelector(shown.protocol) && shown.method !== "" && <span className="tree-method">{shown.method}</span>}
            <span className="tree-name">{name}</span>
            {props.dirty[request.id] && (
              <span className="unsaved-mark" role="img" aria-label={treeTexts.unsaved} title={treeTexts.unsaved}>
                ●
              </span>
            )}
          </button>
          <ItemMenu item={{ kind: "request", id: request.id }} name={name} host={props.host} />
        </div>
      </li>
    );
  };

  const folderItems = (folders: FolderNode[], requests: Request[], depth: number) => (
    <ul className="tree-children">
      {folders.map((node) => (
        <li key={node.folder.id}>
          {scopeRow("folder", node.folder.id, node.folder.name, node.count, depth)}
          {isOpen(node.folder.id) && folderItems(node.folders, node.requests, depth + 1)}
        </li>
      ))}
      {requests.map((request) => requestRow(request, depth))}
    </ul>
  );

  return (
    <div className={`collections-tree-panel${dragging ? " is-dragging" : ""}`}>
      <form
        className="tree-create"
        onSubmit={(event) => {
          event.preventDefault();
          props.onCreateCollection(name);
          setName("");
        }}
      >
        <input aria-label={treeTexts.nameFieldLabel} placeholder={treeTexts.nameFieldPlaceholder} value={name} onChange={(event) => setName(event.target.value)} />
        <button type="submit" className="primary" disabled={!props.canWrite}>
          {treeTexts.newCollection}
        </button>
        <button type="button" onClick={props.onOpenTrash}>
          {treeTexts.trash}
        </button>
      </form>
      <div className="tree-search">
        <input type="search" aria-label={treeTexts.searchLabel} placeholder={treeTexts.searchPlaceholder} value={props.search} onChange={(event) => props.onSearch(event.target.value)} />
        <select aria-label={treeTexts.filterLabel} value={props.filter} onChange={(event) => props.onFilter(event.target.value as TreeFilter)}>
          {treeFilters.map((filter) => (
            <option key={filter} value={filter}>
              {treeTexts.filters[filter]}
            </option>
          ))}
        </select>
      </div>
      {props.nodes.length === 0 ? (
        <p className="collections-empty">{treeTexts.nothingFound}</p>
      ) : (
        <ul className="tree" aria-label={treeTexts.treeLabel}>
          {props.nodes.map((node) => (
            <li key={node.collection.id}>
              {scopeRow("collection", node.collection.id, node.collection.name, node.count, 0)}
              {isOpen(node.collection.id) && folderItems(node.folders, node.requests, 1)}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
