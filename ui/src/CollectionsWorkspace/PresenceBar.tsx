// The others on the open request: up to four initials avatars in their own colours, the count of
// the rest, and the caption saying who edits or has the request open.
import type { PresenceEntry } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { avatarsOf, hueOf, initials, presenceCaption, presenceHint } from "./presence";
import { presenceTexts } from "./strings";

export function PresenceBar({ others }: { others: readonly PresenceEntry[] }) {
  if (others.length === 0) return null;
  const { shown, more } = avatarsOf(others);
  return (
    <div className="presence" role="group" aria-label={presenceTexts.label}>
      <ul className="presence-avatars">
        {shown.map((entry) => (
          <li
            key={entry.userId}
            className="presence-avatar"
            data-state={entry.state}
            title={presenceHint(entry)}
            aria-label={presenceHint(entry)}
            style={{ background: `hsl(${hueOf(entry.userId)} 55% 42%)` }}
          >
            {initials(entry.userName)}
          </li>
        ))}
        {more > 0 && <li className="presence-more">{presenceTexts.more(more)}</li>}
      </ul>
      <span className="presence-caption">{presenceCaption(others)}</span>
    </div>
  );
}
