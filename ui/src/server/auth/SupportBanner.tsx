// The banner above the application in a read-only support view, with its end time and "End view".
import type { SessionRecord } from "../session";
import { signOut } from "./store";
import { supportView } from "./strings";

function endTime(expiresAt: string): string | null {
  const expiry = Date.parse(expiresAt);
  if (Number.isNaN(expiry)) return null;
  return new Date(expiry).toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
}

export function SupportBanner({ session }: { session: SessionRecord }) {
  const ends = endTime(session.accessTokenExpiresAt);
  return (
    <div className="support-banner" role="status">
      {supportView.before}
      <strong>{session.user.email}</strong>
      {supportView.after}
      {ends !== null && supportView.endsAt(ends)}
      <button type="button" onClick={signOut}>
        {supportView.end}
      </button>
    </div>
  );
}
