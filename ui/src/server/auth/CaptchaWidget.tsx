// The captcha widget: loads the provider's script once, renders in explicit mode and feeds the
// page's token holder; when it goes away every waiting call gets an empty token.
import { useEffect, useRef, useState } from "react";
import { buildInputs } from "../build";
import { captchaHolder, loadTurnstile } from "./captcha";
import { captcha } from "./strings";

export function CaptchaWidget({ siteKey }: { siteKey: string }) {
  const element = useRef<HTMLDivElement>(null);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    let widgetId: string | undefined;
    let api: Awaited<ReturnType<typeof loadTurnstile>> | undefined;
    let gone = false;
    captchaHolder.mount(() => api?.reset(widgetId));
    loadTurnstile(buildInputs.turnstileScriptUrl).then(
      (loaded) => {
        if (gone || !element.current) return;
        api = loaded;
        widgetId = loaded.render(element.current, {
          sitekey: siteKey,
          action: "sign-in",
          theme: "auto",
          size: "flexible",
          callback: (token: string) => captchaHolder.solved(token),
          "expired-callback": () => captchaHolder.drop(),
          "timeout-callback": () => captchaHolder.drop(),
          "error-callback": () => captchaHolder.drop(),
        });
      },
      () => {
        if (gone) return;
        captchaHolder.loadFailed();
        setFailed(true);
      },
    );
    return () => {
      gone = true;
      if (api && widgetId !== undefined) api.remove(widgetId);
      captchaHolder.unmount();
    };
  }, [siteKey]);

  return (
    <div className="signin-captcha">
      <div ref={element} />
      {failed && <p className="signin-error">{captcha.loadFailed}</p>}
    </div>
  );
}
