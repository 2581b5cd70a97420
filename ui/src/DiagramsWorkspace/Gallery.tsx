// The gallery: the starters by group with a search, a preview of the chosen one (a starter map's
// picture, a Mermaid drawing, PlantUML as its source, a sketch otherwise) and "Create".
import { useMemo, useState } from "react";
import { Modal } from "../shell/Modal";
import { galleryGroups, searchGallery, type GalleryEntry } from "./gallery";
import { kindInfo } from "./kinds";
import { MapPicture, MermaidPreview, SourcePreview } from "./previews";
import { Sketch } from "./Sketch";
import { starterMap } from "./starterMap";
import { galleryTexts } from "./strings";

function StarterPreview({ entry }: { entry: GalleryEntry }) {
  const info = kindInfo(entry.kind);
  const map = useMemo(() => (entry.provider ? starterMap(entry.provider) : null), [entry.provider]);
  if (map) return <MapPicture map={map} className="gallery-map" />;
  if (info.render === "mermaid") return <MermaidPreview source={info.starter} />;
  if (info.render === "plantuml") return <SourcePreview source={info.starter} />;
  return <Sketch kind={entry.kind} />;
}

export function Gallery({ onClose, onCreate }: { onClose(): void; onCreate(entry: GalleryEntry): void }) {
  const [query, setQuery] = useState("");
  const [pickedId, setPickedId] = useState<string | null>(null);
  const shown = useMemo(() => searchGallery(query), [query]);
  const picked = shown.find((entry) => entry.id === pickedId) ?? shown[0];
  return (
    <Modal title={galleryTexts.title} onClose={onClose} className="gallery-dialog">
      <input
        type="search"
        className="gallery-search"
        aria-label={galleryTexts.searchLabel}
        placeholder={galleryTexts.search}
        value={query}
        onChange={(event) => setQuery(event.target.value)}
        autoFocus
      />
      <div className="gallery-body">
        <div className="gallery-list">
          {shown.length === 0 && <p className="diagram-muted">{galleryTexts.noMatch}</p>}
          {galleryGroups.map((group) => {
            const entries = shown.filter((entry) => entry.group === group);
            if (entries.length === 0) return null;
            return (
              <section key={group} className="gallery-group" aria-label={group}>
                <h3>{group}</h3>
                <ul>
                  {entries.map((entry) => (
                    <li key={entry.id}>
                      <button type="button" className="gallery-entry" data-entry={entry.id} aria-pressed={entry.id === picked?.id} onClick={() => setPickedId(entry.id)}>
                        <span className="gallery-entry-label">{entry.label}</span>
                        <span className="diagram-muted">{entry.description}</span>
                      </button>
                    </li>
                  ))}
                </ul>
              </section>
            );
          })}
        </div>
        <div className="gallery-preview">
          {picked ? (
            <>
              <div className="gallery-preview-picture" data-entry={picked.id}>
                <StarterPreview entry={picked} />
              </div>
              <h3>{picked.label}</h3>
              <p className="diagram-muted">{picked.description}</p>
            </>
          ) : (
            <p className="diagram-muted">{galleryTexts.pick}</p>
          )}
        </div>
      </div>
      <div className="ask-actions">
        <button type="button" onClick={onClose}>
          {galleryTexts.close}
        </button>
        <button type="button" className="primary" disabled={!picked} onClick={() => picked && onCreate(picked)}>
          {galleryTexts.create}
        </button>
      </div>
    </Modal>
  );
}
