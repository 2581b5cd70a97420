// Entry script: mounts the interface into the page's "root" element.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { Placeholder } from "./shell/Placeholder";
import "./shell/placeholder.css";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Placeholder />
  </StrictMode>,
);
