// The gate in front of the application: the sign-in screen while there is no session, the
// two-step set-up screen when the organisation demands it, the support-view banner, and the
// renewal of the session before its token ends.
import { useEffect, useMemo, type ReactNode } from "react";
import { mfaRequiredEvent, sessionExpiredEvent } from "../transport";
import { identityClient } from "../coreClients";
import { createRenewal } from "./renewal";
import { getSession, requireSetup, setSession, signOut, useSession } from "./store";
import { SignInScreen } from "./SignInScreen";
import { MfaSetupScreen } from "./MfaSetupScreen";
import { SupportBanner } from "./SupportBanner";
import { startLinkIntake } from "./links";
import { captureAttribution } from "./attribution";
import { isDesktopHost } from "../../host/host";

// Attribution is read from the address the page was opened with.
if (!isDesktopHost()) captureAttribution();

export function SessionGate({ children }: { children?: ReactNode }) {
  const session = useSession((state) => state.session);
  const setupRequired = useSession((state) => state.setupRequired);

  useEffect(() => {
    startLinkIntake();
    const expired = () => signOut();
    const mfa = () => requireSetup();
    window.addEventListener(sessionExpiredEvent, expired);
    window.addEventListener(mfaRequiredEvent, mfa);
    return () => {
      window.removeEventListener(sessionExpiredEvent, expired);
      window.removeEventListener(mfaRequiredEvent, mfa);
    };
  }, []);

  const renewal = useMemo(
    () =>
      createRenewal({
        refresh: () => identityClient().refreshSession({}),
        current: getSession,
        publish: setSession,
      }),
    [],
  );
  useEffect(() => () => renewal.stop(), [renewal]);

  // Every new record (a sign-in or a renewal) replaces the pending renewal.
  useEffect(() => renewal.schedule(session), [renewal, session]);
  const expiresAt = session?.accessTokenExpiresAt;
  const supportViewer = session?.supportViewerEmail;

  useEffect(() => {
    const onVisible = () => {
      if (document.visibilityState === "visible") renewal.visible();
    };
    document.addEventListener("visibilitychange", onVisible);
    return () => document.removeEventListener("visibilitychange", onVisible);
  }, [renewal]);

  // A support view is not renewed: it ends at its expiry.
  useEffect(() => {
    if (!supportViewer || expiresAt === undefined) return;
    const expiry = Date.parse(expiresAt);
    if (Number.isNaN(expiry)) return;
    const timer = setTimeout(signOut, Math.max(0, expiry - Date.now()));
    return () => clearTimeout(timer);
  }, [supportViewer, expiresAt]);

  if (!session) return <SignInScreen />;
  if (setupRequired) return <MfaSetupScreen />;
  if (session.supportViewerEmail) {
    return (
      <>
        <SupportBanner session={session} />
        {children}
      </>
    );
  }
  return <>{children}</>;
}
