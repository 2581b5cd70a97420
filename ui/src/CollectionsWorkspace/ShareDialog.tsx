// The "Share {kind}" dialog: a request gets its public share link when the server makes one, else
// (and for collections and folders) the item link; the embed code; copying either.
import { useEffect, useState } from "react";
import { isDesktopHost } from "../host/host";
import { quelvarClient } from "../server/clients";
import { webAppUrl } from "../shell/links";
import { Modal, type Note, DialogNotes } from "./Modal";
import { collectionsPath } from "./routes";
import { embedCode, shareLinks, type ShareKind } from "./share";
import { reportServerError } from "./store";
import { shareTexts } from "./strings";

export interface ShareDialogProps {
  kind: ShareKind;
  id: string;
  name: string;
  workspaceId: string;
  onClose(): void;
}

export function ShareDialog({ kind, id, name, workspaceId, onClose }: ShareDialogProps) {
  const [token, setToken] = useState<string | null | undefined>(kind === "request" ? undefined : null);
  const [note, setNote] = useState<Note | null>(null);

  useEffect(() => {
    if (kind !== "request") return;
    let live = true;
    quelvarClient()
      .createRequestShareLink({ requestId: id })
      .then(
        ({ share }) => live && setToken(share?.token || null),
        (error: unknown) => {
          if (!live) return;
          setToken(null);
          setNote({ text: shareTexts.failed, error: true });
          reportServerError(shareTexts.failed, error, "REQ-SHARE");
        },
      );
    return () => {
      live = false;
    };
  }, [kind, id]);

  const base = { inHost: isDesktopHost(), origin: window.location.origin, collectionsPath: collectionsPath(workspaceId), webAppUrl };
  const links = token === undefined ? null : shareLinks(base, kind, id, token);
  const code = links ? embedCode(links.embedSrc, kind, name, links.public) : "";

  const copy = (what: string, text: string) => {
    const failed = () => setNote({ text: shareTexts.copyFailed, error: true });
    try {
      navigator.clipboard.writeText(text).then(() => setNote({ text: shareTexts.copied(what), error: false }), failed);
    } catch {
      failed();
    }
  };

  return (
    <Modal title={shareTexts.title(kind)} onClose={onClose} wide>
      {links === null ? (
        <p className="collections-note">{shareTexts.creating}</p>
      ) : (
        <div className="share-fields">
          <label>
            {shareTexts.link}
            <span className="share-row">
              <input readOnly value={links.link} onFocus={(event) => event.target.select()} data-share="link" />
              <button type="button" onClick={() => copy(shareTexts.link, links.link)}>
                {shareTexts.copy}
              </button>
            </span>
          </label>
          <label>
            {shareTexts.embed}
            <span className="share-row">
              <textarea readOnly rows={5} value={code} onFocus={(event) => event.target.select()} data-share="embed" />
              <button type="button" onClick={() => copy(shareTexts.embed, code)}>
                {shareTexts.copy}
              </button>
            </span>
          </label>
        </div>
      )}
      <DialogNotes note={note} failed={null} empty={null} />
      <div className="ask-actions">
        <button type="button" onClick={onClose}>
          {shareTexts.close}
        </button>
      </div>
    </Modal>
  );
}
