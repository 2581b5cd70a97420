// "Set up two-step verification": the organisation demands it, so the card comes first; the user
// then signs in again with a code.
import { lazy, Suspense } from "react";
import { signOut } from "./store";
import { brandLine, card, setup, titles } from "./strings";

const TwoFactorCard = lazy(() => import("./TwoFactorCard").then((m) => ({ default: m.TwoFactorCard })));

export function MfaSetupScreen() {
  return (
    <main className="signin">
      <section className="signin-card">
        <p className="signin-brand">{brandLine}</p>
        <h1>{titles.setup}</h1>
        <p>{setup.text}</p>
        <Suspense fallback={<p>{card.loading}</p>}>
          <TwoFactorCard />
        </Suspense>
        <button type="button" onClick={signOut}>
          {setup.again}
        </button>
      </section>
    </main>
  );
}
