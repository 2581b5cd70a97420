// The cloud services palette: provider tabs, a search over every provider, and entries that add
// a node by click or by dragging them onto the canvas.
import { useState } from "react";
import { cloudProviderKeys, cloudProviders, providerBadges, type CatalogueEntry, type CloudProvider } from "../serviceMap";
import { canvasTexts } from "../strings";
import { cloudDataType, searchCatalogue } from "./canvasRules";

export function Palette({ onAdd }: { onAdd(entry: CatalogueEntry): void }) {
  const [provider, setProvider] = useState<CloudProvider>("aws");
  const [query, setQuery] = useState("");
  const entries = searchCatalogue(query, provider);
  const searching = query.trim() !== "";
  return (
    <aside className="map-palette" aria-label={canvasTexts.palette}>
      <h3>{canvasTexts.palette}</h3>
      <input type="search" aria-label={canvasTexts.paletteSearch} placeholder={canvasTexts.paletteSearch} value={query} onChange={(event) => setQuery(event.target.value)} />
      {!searching && (
        <div className="map-palette-tabs" role="tablist" aria-label={canvasTexts.paletteProviders}>
          {cloudProviderKeys.map((key) => (
            <button key={key} type="button" role="tab" aria-selected={provider === key} title={cloudProviders[key].label} onClick={() => setProvider(key)}>
              {providerBadges[key]}
            </button>
          ))}
        </div>
      )}
      <p className="diagram-muted">{canvasTexts.paletteHint}</p>
      {entries.length === 0 ? (
        <p className="diagram-muted">{canvasTexts.paletteNone}</p>
      ) : (
        <ul className="map-palette-list">
          {entries.map((entry) => (
            <li key={`${entry.provider}:${entry.id}`}>
              <button
                type="button"
                className="map-palette-entry"
                data-cloud={`${entry.provider}:${entry.id}`}
                draggable
                onDragStart={(event) => {
                  event.dataTransfer.setData(cloudDataType, `${entry.provider}:${entry.id}`);
                  event.dataTransfer.effectAllowed = "copy";
                }}
                onClick={() => onAdd(entry)}
              >
                <span className="map-palette-label">{entry.label}</span>
                <span className="diagram-muted">{searching ? `${providerBadges[entry.provider]} · ${entry.category}` : entry.category}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </aside>
  );
}
