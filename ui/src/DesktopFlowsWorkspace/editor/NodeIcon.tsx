// A catalogue item's icon, painted in the text colour through a CSS mask so the SVG is never
// put into the page as markup.
import { itemById } from "../model/items";

export function NodeIcon({ templateId }: { templateId: string }) {
  const icon = itemById(templateId)?.icon;
  const url = icon ? `url("data:image/svg+xml,${encodeURIComponent(icon)}")` : undefined;
  return <span className="flows-icon" aria-hidden="true" style={url ? { maskImage: url, WebkitMaskImage: url } : undefined} />;
}
