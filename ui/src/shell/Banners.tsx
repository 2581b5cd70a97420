// Banners under the title bar: the global message box, and the mount points of the notices that
// other parts of the interface raise (membership, installation notices, invitations).
import { useShellStore } from "./store";
import { texts } from "./strings";

export function Banners() {
  const message = useShellStore((s) => s.globalMessage);
  const clear = useShellStore((s) => s.clearGlobalMessage);
  return (
    <div className="banners">
      {/* Mount points: organisation-membership notice (hidden while a global message shows). */}
      <div className="banner-area">
        {/* Mount points: installation notices, invitation banner, colleague suggestion. */}
        {message && (
          <div className="global-message" role="status" data-tone={message.tone ?? "info"}>
            <div>
              <strong className="global-message-title">{message.title}</strong>
              {message.description && <p>{message.description}</p>}
              {message.steps && message.steps.length > 0 && (
                <ol>
                  {message.steps.map((step) => (
                    <li key={step}>{step}</li>
                  ))}
                </ol>
              )}
            </div>
            <button type="button" className="icon" aria-label={texts.dismiss} onClick={clear}>
              ×
            </button>
          </div>
        )}
      </div>
    </div>
  );
}
