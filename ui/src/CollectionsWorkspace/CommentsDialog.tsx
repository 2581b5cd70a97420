// The "Comments" dialog of a stored request: its threads with replies, posting (Ctrl or Cmd with
// Enter), replying, editing and deleting one's own comments, resolving and reopening threads.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState, type KeyboardEvent } from "react";
import type { RequestComment } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { useSession } from "../server/auth/store";
import { quelvarClient } from "../server/clients";
import { commentProblem, commentsFreshMs, commentsKey, threadsOf, versionNote, type Thread } from "./comments";
import { Modal, type Note, DialogNotes } from "./Modal";
import { commentTexts } from "./strings";

/** The comments of a request: never fetched for a draft, fresh for a minute, not retried. */
export function useRequestComments(requestId: string | null) {
  const stored = requestId !== null && !requestId.startsWith("draft:");
  return useQuery({
    queryKey: commentsKey(requestId ?? ""),
    queryFn: async () => (await quelvarClient().listRequestComments({ requestId: requestId ?? "" })).comments,
    enabled: stored,
    staleTime: commentsFreshMs,
    retry: false,
  });
}

const postsOn = (event: KeyboardEvent) => event.key === "Enter" && (event.ctrlKey || event.metaKey);

function Composer({ placeholder, initial = "", action, onSubmit, onCancel }: { placeholder: string; initial?: string; action: string; onSubmit(body: string): Promise<boolean>; onCancel?(): void }) {
  const [body, setBody] = useState(initial);
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const submit = async () => {
    const why = commentProblem(body);
    setProblem(why);
    if (why !== null || busy) return;
    setBusy(true);
    const done = await onSubmit(body);
    setBusy(false);
    if (done) setBody("");
  };
  return (
    <div className="comment-composer">
      <textarea
        rows={3}
        value={body}
        placeholder={placeholder}
        aria-label={placeholder}
        onChange={(event) => setBody(event.target.value)}
        onKeyDown={(event) => {
          if (!postsOn(event)) return;
          event.preventDefault();
          void submit();
        }}
      />
      {problem && (
        <p className="collections-error" role="alert">
          {problem}
        </p>
      )}
      <div className="comment-actions">
        {onCancel && (
          <button type="button" onClick={onCancel}>
            {commentTexts.cancel}
          </button>
        )}
        <button type="button" className="primary" disabled={busy} onClick={() => void submit()}>
          {action}
        </button>
      </div>
    </div>
  );
}

export interface CommentsDialogProps {
  requestId: string;
  currentVersion: bigint;
  onClose(): void;
}

export function CommentsDialog({ requestId, currentVersion, onClose }: CommentsDialogProps) {
  const client = useQueryClient();
  const userId = useSession((s) => s.session?.user.id ?? "");
  const comments = useRequestComments(requestId);
  const [showResolved, setShowResolved] = useState(false);
  const [note, setNote] = useState<Note | null>(null);
  const [editing, setEditing] = useState<string | null>(null);
  const [replying, setReplying] = useState<string | null>(null);

  const reload = () => client.invalidateQueries({ queryKey: commentsKey(requestId) });
  const attempt = async (work: () => Promise<unknown>, failed: string): Promise<boolean> => {
    try {
      await work();
      setNote(null);
      await reload();
      return true;
    } catch {
      setNote({ text: failed, error: true });
      return false;
    }
  };
  const post = (body: string, parentId = "") =>
    attempt(() => quelvarClient().createRequestComment({ requestId, parentId, body, requestVersion: currentVersion }), commentTexts.postFailed);

  const threads = threadsOf(comments.data ?? []);
  const shown = threads.filter((t) => showResolved || !t.resolved);

  const renderComment = (comment: RequestComment, thread: Thread) => {
    const own = comment.authorId === userId;
    if (editing === comment.id) {
      return (
        <li key={comment.id} className="comment" data-comment={comment.id}>
          <Composer
            placeholder={commentTexts.placeholder}
            initial={comment.body}
            action={commentTexts.save}
            onCancel={() => setEditing(null)}
            onSubmit={async (body) => {
              const done = await attempt(() => quelvarClient().updateRequestComment({ id: comment.id, body }), commentTexts.postFailed);
              if (done) setEditing(null);
              return done;
            }}
          />
        </li>
      );
    }
    return (
      <li key={comment.id} className="comment" data-comment={comment.id}>
        <p className="comment-meta">
          <strong>{comment.authorName || comment.authorId}</strong> · {versionNote(comment, currentVersion)}
          {comment.editedAt !== "" && <> · {commentTexts.edited}</>}
        </p>
        <p className="comment-body">{comment.body}</p>
        <div className="comment-actions">
          {comment === thread.root && (
            <>
              <button type="button" onClick={() => setReplying(replying === thread.root.id ? null : thread.root.id)}>
                {commentTexts.reply}
              </button>
              <button
                type="button"
                onClick={() => void attempt(() => quelvarClient().resolveRequestComment({ id: thread.root.id, resolved: !thread.resolved }), commentTexts.changeFailed)}
              >
                {thread.resolved ? commentTexts.reopen : commentTexts.resolve}
              </button>
            </>
          )}
          {own && (
            <>
              <button type="button" onClick={() => setEditing(comment.id)}>
                {commentTexts.edit}
              </button>
              <button type="button" onClick={() => void attempt(() => quelvarClient().deleteRequestComment({ id: comment.id }), commentTexts.changeFailed)}>
                {commentTexts.delete}
              </button>
            </>
          )}
        </div>
      </li>
    );
  };

  return (
    <Modal title={commentTexts.title} onClose={onClose} wide>
      <Composer placeholder={commentTexts.placeholder} action={commentTexts.post} onSubmit={(body) => post(body)} />
      <label className="comment-filter">
        <input type="checkbox" checked={showResolved} onChange={(event) => setShowResolved(event.target.checked)} />
        {commentTexts.showResolved}
      </label>
      <DialogNotes
        note={note}
        failed={comments.isError ? commentTexts.loadFailed : null}
        empty={comments.isSuccess && shown.length === 0 ? commentTexts.empty : null}
      />
      {comments.isPending && <p className="collections-note">{commentTexts.loading}</p>}
      <ul className="comment-threads">
        {shown.map((thread) => (
          <li key={thread.root.id} className="comment-thread" data-thread={thread.root.id} data-resolved={thread.resolved}>
            <ul className="comment-list">
              {renderComment(thread.root, thread)}
              {thread.replies.map((reply) => renderComment(reply, thread))}
            </ul>
            {replying === thread.root.id && (
              <Composer
                placeholder={commentTexts.replyPlaceholder}
                action={commentTexts.reply}
                onCancel={() => setReplying(null)}
                onSubmit={async (body) => {
                  const done = await post(body, thread.root.id);
                  if (done) setReplying(null);
                  return done;
                }}
              />
            )}
          </li>
        ))}
      </ul>
      <div className="ask-actions">
        <button type="button" onClick={onClose}>
          {commentTexts.close}
        </button>
      </div>
    </Modal>
  );
}
