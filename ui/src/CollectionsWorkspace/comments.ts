// Comments of a stored request: threads (a comment without parent and its replies), which are open,
// the version note of each comment, and the checks a new comment must pass.
import type { RequestComment } from "../gen/movrane/quelvar/v1/quelvar_pb.js";
import { commentTexts } from "./strings";

export const maxCommentLength = 5000;
export const commentsFreshMs = 60_000;

export const commentsKey = (requestId: string) => ["quelvar", "request-comments", requestId] as const;

export interface Thread {
  root: RequestComment;
  replies: RequestComment[];
  resolved: boolean;
}

const byTime = (a: RequestComment, b: RequestComment) => a.createdAt.localeCompare(b.createdAt);

/** Threads in the order they were started, replies in the order they were written. */
export function threadsOf(comments: readonly RequestComment[]): Thread[] {
  const roots = comments.filter((c) => c.parentId === "").sort(byTime);
  return roots.map((root) => ({
    root,
    replies: comments.filter((c) => c.parentId === root.id).sort(byTime),
    resolved: root.resolvedAt !== "",
  }));
}

export function openThreadCount(comments: readonly RequestComment[]): number {
  return threadsOf(comments).filter((t) => !t.resolved).length;
}

/** Why a comment cannot be posted, or null. */
export function commentProblem(body: string): string | null {
  if (body.trim() === "") return commentTexts.blank;
  if ([...body].length > maxCommentLength) return commentTexts.tooLong;
  return null;
}

export function versionNote(comment: RequestComment, currentVersion: bigint): string {
  return comment.requestVersion === currentVersion ? commentTexts.currentVersion : commentTexts.onVersion(comment.requestVersion);
}
