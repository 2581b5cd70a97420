// The analytics consent banner of the hosted web app; never shown in the desktop host.
import { useEffect, useState } from "react";
import { consentBannerWanted, setConsent, showConsentEvent, analyticsAvailable } from "./analytics";
import { openExternal } from "./links";
import { buildInputs } from "../server/build";
import { texts } from "./strings";

export function ConsentBanner() {
  const [shown, setShown] = useState(consentBannerWanted);
  useEffect(() => {
    const again = () => setShown(analyticsAvailable());
    window.addEventListener(showConsentEvent, again);
    return () => window.removeEventListener(showConsentEvent, again);
  }, []);
  if (!shown) return null;
  const choose = (choice: "granted" | "denied") => {
    setConsent(choice);
    setShown(false);
  };
  return (
    <div className="consent-banner" role="region" aria-label={texts.consent.privacy}>
      <p>{texts.consent.text}</p>
      <a
        href={`${buildInputs.webAppOrigin}/privacy`}
        onClick={(e) => {
          e.preventDefault();
          void openExternal(`${buildInputs.webAppOrigin}/privacy`);
        }}
      >
        {texts.consent.privacy}
      </a>
      <button type="button" onClick={() => choose("denied")}>
        {texts.consent.decline}
      </button>
      <button type="button" className="primary" onClick={() => choose("granted")}>
        {texts.consent.accept}
      </button>
    </div>
  );
}
