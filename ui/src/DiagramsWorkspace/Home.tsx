// The Diagrams home page: new diagrams (by kind, from the gallery, the popular types), the filter
// chips and search, and a card per diagram with its sketch, place and time edited.
import { useEffect, useMemo, useRef, useState } from "react";
import { useEscape } from "../shell/escape";
import { galleryEntries, type GalleryEntry } from "./gallery";
import { chips, editedAgo, homeCards, placeOf, type Chip } from "./home";
import { diagramKinds, engineLine, kindInfo } from "./kinds";
import { NoticeBar } from "./Notice";
import { Sketch } from "./Sketch";
import { homeNoticeKey, openDiagram, useDiagramsStore } from "./store";
import { mapFormats } from "./serviceMap";
import { homeTexts, openFileTexts } from "./strings";
import { sceneCountText } from "./whiteboard/scene";

const popularIds = ["service_map", "whiteboard", "map-aws", "uml_sequence"];
const popular = popularIds.map((id) => galleryEntries.find((entry) => entry.id === id)!);

// The file chooser offers the endings of the formats a map opens from.
const openableEndings = mapFormats.filter((format) => format.canImport).flatMap((format) => [format.extension, ...format.also]).join(",");

export function NewDiagramMenu({ onKind, onGallery, onFile }: { onKind(kind: string): void; onGallery(): void; onFile(file: File): void }) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const chooser = useRef<HTMLInputElement>(null);
  useEscape(open, () => setOpen(false));
  useEffect(() => {
    if (!open) return;
    const outside = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", outside);
    return () => document.removeEventListener("pointerdown", outside);
  }, [open]);
  return (
    <div className="diagram-new" ref={root}>
      <button type="button" className="primary" aria-expanded={open} aria-haspopup="menu" onClick={() => setOpen(!open)}>
        {homeTexts.newDiagram}
      </button>
      {open && (
        <div className="diagram-new-menu" role="menu" aria-label={homeTexts.newMenu}>
          {diagramKinds.map((info) => (
            <button
              key={info.kind}
              type="button"
              role="menuitem"
              data-kind={info.kind}
              onClick={() => {
                setOpen(false);
                onKind(info.kind);
              }}
            >
              <span className="diagram-new-label">{info.label}</span>
              <span className="diagram-muted">{engineLine(info)}</span>
            </button>
          ))}
          <button
            type="button"
            role="menuitem"
            className="diagram-new-gallery"
            onClick={() => {
              setOpen(false);
              onGallery();
            }}
          >
            {homeTexts.fromGallery}
          </button>
          <button
            type="button"
            role="menuitem"
            className="diagram-new-file"
            onClick={() => {
              setOpen(false);
              chooser.current?.click();
            }}
          >
            {openFileTexts.open}
          </button>
        </div>
      )}
      <input
        ref={chooser}
        type="file"
        hidden
        accept={openableEndings}
        aria-label={openFileTexts.open}
        onChange={(event) => {
          const file = event.target.files?.[0];
          // Cleared, so choosing the same file again opens it again.
          event.target.value = "";
          if (file) onFile(file);
        }}
      />
    </div>
  );
}

export function Home({
  onKind,
  onEntry,
  onGallery,
  onFile,
}: {
  onKind(kind: string): void;
  onEntry(entry: GalleryEntry): void;
  onGallery(): void;
  onFile(file: File): void;
}) {
  const diagrams = useDiagramsStore((s) => s.diagrams);
  const [chip, setChip] = useState<Chip>("all");
  const [query, setQuery] = useState("");
  const cards = useMemo(() => homeCards(diagrams, chip, query), [diagrams, chip, query]);
  const now = Date.now();
  return (
    <div className="diagrams-home">
      <header className="diagrams-header">
        <div>
          <h1>{homeTexts.title}</h1>
          <p className="diagram-muted">{homeTexts.intro}</p>
        </div>
        <div className="diagrams-header-actions">
          <button type="button" onClick={onGallery}>
            {homeTexts.gallery}
          </button>
          <NewDiagramMenu onKind={onKind} onGallery={onGallery} onFile={onFile} />
        </div>
      </header>
      <NoticeBar noticeKey={homeNoticeKey} />

      <section className="diagrams-popular" aria-label={homeTexts.popular}>
        <h2>{homeTexts.popular}</h2>
        <ul>
          {popular.map((entry) => (
            <li key={entry.id}>
              <button type="button" className="diagram-popular" data-entry={entry.id} onClick={() => onEntry(entry)}>
                <Sketch kind={entry.kind} />
                <span>{entry.label}</span>
              </button>
            </li>
          ))}
        </ul>
      </section>

      <div className="diagrams-filter">
        <div className="diagram-chips" role="group" aria-label={homeTexts.chipsLabel}>
          {chips.map((id) => (
            <button key={id} type="button" className="diagram-chip" aria-pressed={chip === id} onClick={() => setChip(id)}>
              {homeTexts.chips[id]}
            </button>
          ))}
        </div>
        <input type="search" aria-label={homeTexts.search} placeholder={homeTexts.search} value={query} onChange={(event) => setQuery(event.target.value)} />
      </div>

      {diagrams.length === 0 ? (
        <p className="diagram-muted">{homeTexts.empty}</p>
      ) : cards.length === 0 ? (
        <p className="diagram-muted">{homeTexts.noMatch}</p>
      ) : (
        <ul className="diagram-cards">
          {cards.map((diagram) => (
            <li key={diagram.id}>
              <button type="button" className="diagram-card" data-diagram={diagram.id} data-kind={diagram.kind} onClick={() => openDiagram(diagram.id)}>
                <Sketch kind={diagram.kind} />
                <span className="diagram-card-name">{diagram.name.trim() === "" ? homeTexts.untitled : diagram.name}</span>
                <span className="diagram-card-kind">{kindInfo(diagram.kind).label}</span>
                <span className="diagram-card-meta">
                  <span className="diagram-card-place">{placeOf(diagram)}</span>
                  {diagram.kind === "whiteboard" && <span className="diagram-card-count">{sceneCountText(diagram.source)}</span>}
                  <span className="diagram-card-time">{editedAgo(diagram.updatedAt, now)}</span>
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
