// Banners under the title bar: the banner area with the global message box (its title,
// description, numbered steps and tone), which the user dismisses.
import { useShellStore } from "./store";
import { texts } from "./strings";

export function Banners() {
  const message = useShellStore((s) => s.globalMessage);
  const clear = useShellStore((s) => s.clearGlobalMessage);
  return (
    <div className="banners">
      <div className="banner-area">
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
