// The icons panel beside the whiteboard: the groups with a search, the colour and the option to
// put the name under the icon. The icons show as images of our own SVG text, never as markup.
import { useMemo, useState } from "react";
import { whiteboardTexts } from "../strings";
import { defaultIconColour, iconColours, iconDataUrl, searchIcons, type WhiteboardIcon } from "./icons";

export function IconsPanel({ onAdd }: { onAdd(icon: WhiteboardIcon, colour: string, withName: boolean): void }) {
  const [query, setQuery] = useState("");
  const [colour, setColour] = useState<string>(defaultIconColour);
  const [withName, setWithName] = useState(true);
  const groups = useMemo(() => searchIcons(query), [query]);
  return (
    <aside className="whiteboard-icons" aria-label={whiteboardTexts.icons}>
      <input type="search" aria-label={whiteboardTexts.iconSearch} placeholder={whiteboardTexts.iconSearch} value={query} onChange={(event) => setQuery(event.target.value)} />
      <div className="whiteboard-colours" role="radiogroup" aria-label={whiteboardTexts.colour}>
        {iconColours.map((value) => (
          <button
            key={value}
            type="button"
            role="radio"
            aria-checked={colour === value}
            aria-label={value}
            className="whiteboard-colour"
            style={{ background: value }}
            onClick={() => setColour(value)}
          />
        ))}
      </div>
      <label className="whiteboard-name-option">
        <input type="checkbox" checked={withName} onChange={(event) => setWithName(event.target.checked)} />
        {whiteboardTexts.withName}
      </label>
      {groups.length === 0 ? (
        <p className="diagram-muted">{whiteboardTexts.noIcon(query)}</p>
      ) : (
        groups.map((group) => (
          <section key={group.label} className="whiteboard-icon-group" data-group={group.label}>
            <h4>{group.label}</h4>
            <ul>
              {group.icons.map((icon) => (
                <li key={icon.id}>
                  <button type="button" className="whiteboard-icon" data-icon={icon.id} title={icon.label} aria-label={icon.label} onClick={() => onAdd(icon, colour, withName)}>
                    <img src={iconDataUrl(icon, colour)} alt="" width={24} height={24} />
                  </button>
                </li>
              ))}
            </ul>
          </section>
        ))
      )}
    </aside>
  );
}
