// The stored session as server calls need it: the four storage keys, the validity rule (which
// removes records that cannot be used again), the token getter and removal of all four keys.
import { readStored, removeStored } from "./storage";

export const sessionKey = "movrane.authSession";
export const tokenKey = "movrane.accessToken";
/** Older keys: removed with the session, never written. */
export const legacyTokenKeys = ["movrane.access_token", "accessToken"] as const;
export const sessionKeys = [sessionKey, tokenKey, ...legacyTokenKeys] as const;

export interface SessionUser {
  id: string;
  email: string;
  displayName: string;
  status: string;
  createdAt: string;
  updatedAt: string;
  emailVerified: boolean;
}

export interface SessionRecord {
  accessToken: string;
  accessTokenExpiresAt: string;
  user: SessionUser;
  organizationId: string;
  organizationName: string;
  organizationSlug: string;
  roles: string[];
  permissions: string[];
  moduleVisibility: Record<string, boolean>;
  supportViewerEmail?: string;
}

/** The least time a stored token must still live to count. */
export const expiryMarginMs = 10_000;

export function clearStoredSession(): void {
  for (const key of sessionKeys) removeStored(key);
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * The stored record when it is valid. A record that does not parse or whose expiry is unreadable
 * or too close is removed; one without a token or user id is only ignored.
 */
export function readStoredSession(now: number = Date.now()): SessionRecord | null {
  const text = readStored(sessionKey);
  if (text === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    parsed = undefined;
  }
  if (!isObject(parsed)) {
    clearStoredSession();
    return null;
  }
  const user = parsed.user;
  const token = parsed.accessToken;
  if (typeof token !== "string" || token === "" || !isObject(user) || typeof user.id !== "string" || user.id === "") {
    return null;
  }
  const expiry = typeof parsed.accessTokenExpiresAt === "string" ? Date.parse(parsed.accessTokenExpiresAt) : NaN;
  if (Number.isNaN(expiry) || expiry - now <= expiryMarginMs) {
    clearStoredSession();
    return null;
  }
  return {
    ...(parsed as unknown as SessionRecord),
    moduleVisibility: isObject(parsed.moduleVisibility) ? (parsed.moduleVisibility as Record<string, boolean>) : {},
    organizationName: typeof parsed.organizationName === "string" ? parsed.organizationName : "",
    organizationSlug: typeof parsed.organizationSlug === "string" ? parsed.organizationSlug : "",
  };
}

/** The token for server calls: the valid record's, else the stored token alone, else "". */
export function accessToken(now: number = Date.now()): string {
  const record = readStoredSession(now);
  if (record) return record.accessToken;
  return (readStored(tokenKey) ?? "").trim();
}
