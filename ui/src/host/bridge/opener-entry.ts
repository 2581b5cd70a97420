// The opener's script, injected at document start into the top frame of our own pages after the
// host script: links that open a new window leave through "plugin:opener|open_url" instead.
import { interceptLinks } from "./links";

(() => {
  if (window.top !== window) return;
  const host = window.__QUELVAR_HOST__;
  if (!host) return;
  const invoke = host.invoke;
  interceptLinks(window, (url) => {
    // The host checks the scheme again; a refusal or a failed launch has nobody to tell here.
    invoke("plugin:opener|open_url", { url }).catch(() => {});
  });
})();
