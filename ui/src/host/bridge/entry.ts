// The script injected at document start into the top frame of our own pages: it keeps the launch
// token in its closure and defines the frozen, non-writable window.__QUELVAR_HOST__.
import { createHost, type MessagePoster } from "./host";

// The native side puts the launch's token here before it injects the script.
const token = "__QUELVAR_LAUNCH_TOKEN__";

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, MessagePoster | undefined> };
  }
}

(() => {
  if (window.top !== window) return;
  const handler = window.webkit?.messageHandlers?.quelvar;
  if (!handler) return;
  // Bound now, before any page script could replace what window.webkit holds.
  const post: MessagePoster = { postMessage: handler.postMessage.bind(handler) };
  Object.defineProperty(window, "__QUELVAR_HOST__", {
    value: createHost(post, token),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
