// Entry script: the start-up intents and analytics first, then the root into "root".
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { isDesktopHost } from "./host/host";
import { installLinkRouter } from "./links/start";
import { installAgentStub } from "./requests/agent/lazy";
import { installShareHook } from "./requests/sharing/lazy";
import { createQueryClient } from "./server";
import { signInIntegration } from "./server/auth/integration";
import { startAnalytics, track } from "./shell/analytics";
import { captureMigrateIntent, capturePasteIntent, captureRunIntent, captureTemplateIntent } from "./shell/intents";
import { Root } from "./shell/Root";
import { useShellStore } from "./shell/store";
import { applyTheme } from "./shell/themes";
import "./shell/shell.css";

captureRunIntent();
capturePasteIntent();
startAnalytics();
// Sign-up attribution is captured by the sign-in area when it loads (browser only).
captureMigrateIntent();
captureTemplateIntent();
// Before the first paint, so the stored theme never flashes the default one.
applyTheme(useShellStore.getState().theme);

// In a browser page local requests go through the agent on this computer, and sent requests may
// be shared with the command-line agent; the host has its own road and shares nothing.
if (!isDesktopHost()) {
  installAgentStub();
  installShareHook();
} else {
  // quelvar links: the router is set before anything renders, so the launch link finds it.
  installLinkRouter();
}

// Sign-in completion hands the organisation's module map and its events to the shell.
signInIntegration.publishModules = (map) => useShellStore.getState().setModuleVisibilityMap(map);
signInIntegration.track = (event, properties) => track(event, scalarParams(properties));

function scalarParams(properties: Record<string, unknown> = {}): Record<string, string | number | boolean> {
  return Object.fromEntries(
    Object.entries(properties).filter(([, v]) => ["string", "number", "boolean"].includes(typeof v)),
  ) as Record<string, string | number | boolean>;
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Root queryClient={createQueryClient()} />
  </StrictMode>,
);
