// Entry script: mounts the interface into the page's "root" element.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { QueryClientProvider } from "@tanstack/react-query";
import { Placeholder } from "./shell/Placeholder";
import { createQueryClient } from "./server/query";
import { SessionGate } from "./server/auth/SessionGate";
import "./shell/placeholder.css";

const queryClient = createQueryClient();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <QueryClientProvider client={queryClient}>
      <SessionGate>
        <Placeholder />
      </SessionGate>
    </QueryClientProvider>
  </StrictMode>,
);
