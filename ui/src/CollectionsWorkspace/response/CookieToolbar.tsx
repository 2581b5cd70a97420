// The response panel's cookie line: whether the workspace's jar is on and how many cookies it
// holds, with "Manage cookies" opening the dialog.
import { useState } from "react";
import { cookieJarTexts } from "../strings";
import { CookiesDialog, useCookieChanges } from "./CookiesDialog";
import { toolbarSentence } from "./jarView";

export function CookieToolbar({ workspaceKey }: { workspaceKey: string }) {
  useCookieChanges();
  const [open, setOpen] = useState(false);
  return (
    <div className="cookie-toolbar">
      <span>{toolbarSentence(workspaceKey)}</span>
      <button type="button" onClick={() => setOpen(true)}>
        {cookieJarTexts.manage}
      </button>
      {open && <CookiesDialog workspaceKey={workspaceKey} onClose={() => setOpen(false)} />}
    </div>
  );
}
