// Entry script: the start-up intents and analytics first, then the root into "root".
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { createQueryClient } from "./server";
import { startAnalytics } from "./shell/analytics";
import { captureMigrateIntent, capturePasteIntent, captureRunIntent, captureTemplateIntent } from "./shell/intents";
import { Root } from "./shell/Root";
import "./shell/shell.css";

captureRunIntent();
capturePasteIntent();
startAnalytics();
// Mount point: sign-up attribution capture (browser only), from the sign-in area.
captureMigrateIntent();
captureTemplateIntent();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Root queryClient={createQueryClient()} />
  </StrictMode>,
);
