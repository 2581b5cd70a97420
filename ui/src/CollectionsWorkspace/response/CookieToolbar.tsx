// The response panel's cookie line: whether the workspace's jar is on and how many cookies it
// holds, with "Manage cookies" opening the dialog.
import { useState } from "react";
import { useCollectionsStore } from "../store";
import { cookieTexts } from "../strings";
import { CookiesDialog, useCookieChanges } from "./CookiesDialog";
import { toolbarSentence } from "./cookies";

export function CookieToolbar() {
  useCookieChanges();
  const workspaceKey = useCollectionsStore((s) => s.workspaceId);
  const [open, setOpen] = useState(false);
  return (
    <div className="cookie-toolbar">
      <span>{toolbarSentence(workspaceKey)}</span>
      <button type="button" onClick={() => setOpen(true)}>
        {cookieTexts.manage}
      </button>
      {open && <CookiesDialog workspaceKey={workspaceKey} onClose={() => setOpen(false)} />}
    </div>
  );
}
