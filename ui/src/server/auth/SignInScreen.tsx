// The sign-in screen: the flow's reducer (flow.ts) with the calls that drive it (sign-in,
// registration, verification, two-factor, code exchange, single sign-on look-up), one busy flag
// for every call, and one small view per sub-screen.
import { useCallback, useEffect, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Code, ConnectError } from "@connectrpc/connect";
import type { AvailableOrganization, SignInResponse } from "../../gen/movrane/identity/v1/identity_pb.js";
import { isDesktopHost } from "../../host/host";
import { takeSignInMessage } from "../transport";
import { userTextOf } from "../errors";
import { identityClient } from "../coreClients";
import { completeSignIn } from "./completion";
import { signInIntegration } from "./integration";
import {
  callbackPath,
  goToPath,
  listenForSignInResult,
  startDesktopSignIn,
  startWebSignIn,
  takeReturnPath,
  useBrowserSignIn,
} from "./browserSignIn";
import {
  emailDomain,
  formProblem,
  isEmailNotVerified,
  isSsoRequired,
  looksLikeEmail,
  providerMessage,
  signInFailureText,
  twoFactorFailureText,
} from "./rules";
import { captchaHolder } from "./captcha";
import { CaptchaWidget } from "./CaptchaWidget";
import { BrowserWait, EmailVerification, OrganizationChoice, PasswordReset, SsoForm, TwoFactor } from "./SubScreens";
import { Card } from "./Card";
import {
  errorLineOf,
  exchangeAnswer,
  flowReducer,
  initialFlow,
  screenOf,
  signInAnswer,
  twoFactorAnswer,
  verificationErrorOf,
  type Answer,
  type FailedCall,
  type FlowAction,
  type FlowStart,
  type FlowState,
} from "./flow";
import { MainForm } from "./MainForm";
import { sso, texts, titles, validation, verify } from "./strings";
import "./signin.css";

export const providersKey = ["identity", "auth-providers"] as const;
export const resendPauseMs = 60_000;
const resetTokenPrefix = /^[a-z]{3}_/;

// Kept per page, so that a remount (after a navigation to the return path) keeps them.
const retained = { challenge: "", callbackMessage: null as { text: string; until: number } | null };

function takeOneShotMessage(): string {
  const callback = retained.callbackMessage;
  retained.callbackMessage = null;
  if (callback && Date.now() <= callback.until) return callback.text;
  return takeSignInMessage() ?? "";
}

/** What the address and the page's kept values start the flow with. */
function flowStart(): FlowStart {
  const query = new URLSearchParams(location.search);
  const start: FlowStart = { mode: "signin", email: "", invited: false, resetToken: "", challenge: retained.challenge, message: "" };
  const reset = query.get("reset_password") ?? "";
  if (resetTokenPrefix.test(reset)) start.resetToken = reset.slice(0, 200);
  if (query.get("invite") === "1") {
    start.mode = "register";
    start.invited = true;
    start.email = (query.get("email") ?? "").trim().slice(0, 254);
    history.replaceState(history.state, "", `${location.pathname}${location.hash}`);
  }
  start.message = takeOneShotMessage();
  return start;
}

function dropQuery() {
  history.replaceState(history.state, "", `${location.pathname}${location.hash}`);
}

/**
 * The flow's state with a sender of its actions. The state also lives in a ref, so that the
 * challenge the page keeps is written at once, before a navigation can remount the screen.
 */
function useFlow(): [FlowState, (action: FlowAction) => void] {
  const [state, setState] = useState(() => initialFlow(flowStart()));
  const current = useRef(state);
  const send = useCallback((action: FlowAction) => {
    current.current = flowReducer(current.current, action);
    retained.challenge = current.current.challenge;
    setState(current.current);
  }, []);
  return [state, send];
}

export function SignInScreen() {
  const queryClient = useQueryClient();
  const [state, send] = useFlow();
  const [busy, setBusy] = useState(false);
  const running = useBrowserSignIn((s) => s.running);
  const busyRef = useRef(false);

  const providers = useQuery({
    queryKey: providersKey,
    queryFn: () => identityClient().listAuthProviders({}),
    refetchInterval: 5_000,
    refetchOnWindowFocus: true,
  });
  const installation = providers.data?.installation;
  const siteKey = providers.data?.turnstileSiteKey ?? "";
  const { email, password, mode, company, verifying, challenge, oauthHeld } = state;
  const message = (text: string) => send({ type: "message", text });
  const fail = (call: FailedCall, text: string) => send({ type: "failed", call, text });

  // One busy flag for every sign-in call.
  const run = useCallback(async (call: () => Promise<void>) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    try {
      await call();
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  }, []);

  const complete = (reply: SignInResponse) => {
    try {
      completeSignIn(reply, { queryClient, ...signInIntegration });
    } catch (error) {
      message(userTextOf(error));
    }
  };

  /** Applies an answer; a complete one signs in with `reply`. */
  const answer = (from: "sign-in" | "two-factor", result: Answer, reply: SignInResponse | undefined) => {
    send({ type: "answer", from, answer: result });
    if (result.kind === "complete" && reply) complete(reply);
  };

  const pauseUntil = () => Date.now() + resendPauseMs;

  const requestVerification = async (address: string, pauseOnSuccess: boolean) => {
    try {
      const reply = await identityClient().requestEmailVerification({ email: address });
      send({ type: "code-sent", text: pauseOnSuccess ? reply.message || verify.resent : undefined, devCode: reply.devVerificationToken, resendUntil: pauseUntil() });
    } catch (error) {
      if (error instanceof ConnectError && error.code === Code.ResourceExhausted) send({ type: "resend-paused", resendUntil: pauseUntil() });
      fail("resend", signInFailureText(error));
    }
  };

  /** SignIn with a fresh captcha token; `organization` chooses the company. */
  const signIn = async (organization: string) => {
    try {
      const turnstileToken = await captchaHolder.take();
      const reply = await identityClient().signIn({ email: email.trim(), password, organizationIdentifier: organization, turnstileToken });
      answer("sign-in", signInAnswer(reply), reply);
    } catch (error) {
      if (isSsoRequired(error)) {
        send({ type: "sso-required" });
      } else if (isEmailNotVerified(error) && verifying === null) {
        // The code screen explains this one; its error line is for what follows.
        const address = email.trim();
        send({ type: "verify", address, text: verify.afterSignIn });
        await requestVerification(address, false);
        return;
      }
      fail("signIn", signInFailureText(error));
    }
  };

  const register = async () => {
    try {
      const turnstileToken = await captchaHolder.take();
      const reply = await identityClient().registerUser({
        email: email.trim(),
        displayName: state.displayName.trim(),
        password,
        organizationName: company.trim(),
        turnstileToken,
      });
      if (!reply.user) return message(texts.emptyUser);
      signInIntegration.track("sign_up", { method: "email" });
      send({ type: "registered", address: reply.user.email || email.trim(), devCode: reply.devVerificationToken, resendUntil: pauseUntil() });
    } catch (error) {
      if (isSsoRequired(error)) send({ type: "sso-required" });
      fail("register", signInFailureText(error));
    }
  };

  const submitMain = () => {
    send({ type: "submit" });
    const problem = formProblem({ mode, email, displayName: state.displayName, password, company }, installation?.passwordMinLength);
    if (problem !== null) return send({ type: "invalid", field: problem.field, text: problem.text });
    if (!captchaHolder.ready) return message(validation.captcha);
    void run(() => (mode === "register" ? register() : signIn("")));
  };

  // A solved challenge takes back the request to solve it.
  useEffect(() => captchaHolder.watch(() => captchaHolder.ready && send({ type: "captcha-solved" })), [send]);

  // After a two-factor request or a session the page goes back to where the sign-in started.
  const onExchangeReply = (session: SignInResponse | undefined, held: { code: string; verifier: string }) => {
    const result = exchangeAnswer(session);
    send({ type: "answer", from: "exchange", answer: result, held });
    if (result.kind === "two-factor" || result.kind === "complete") goToPath(takeReturnPath());
    if (result.kind === "complete" && session) complete(session);
  };

  const exchange = (code: string, organization: string, verifier: string) =>
    run(async () => {
      try {
        const reply = await identityClient().exchangeOAuthCode({ code, organizationIdentifier: organization, codeVerifier: verifier });
        onExchangeReply(reply.session, { code, verifier });
      } catch (error) {
        fail("exchange", signInFailureText(error));
      }
    });

  // The web build comes back to its callback path; the desktop gets a link.
  const mounted = useRef(false);
  useEffect(() => {
    if (mounted.current) return;
    mounted.current = true;
    if (location.pathname !== callbackPath) return;
    const query = new URLSearchParams(location.search);
    const error = query.get("error");
    if (error) {
      const text = providerMessage(error, query.get("provider") ?? "");
      message(text);
      retained.callbackMessage = { text, until: Date.now() + 1_000 };
      goToPath(takeReturnPath());
    } else {
      const code = query.get("code");
      if (code) void exchange(code, query.get("organization") ?? "", "");
    }
  }, []);

  useEffect(
    () =>
      listenForSignInResult((result) => {
        if (result.error !== "") return message(providerMessage(result.error, result.provider));
        send({ type: "outside-code", held: { code: result.code, verifier: result.codeVerifier } });
        void exchange(result.code, result.organization, result.codeVerifier);
      }),
    [],
  );

  const browserSignIn = (startUrl: string, label: string) => {
    if (isDesktopHost()) void startDesktopSignIn(startUrl, label);
    else startWebSignIn(startUrl);
  };

  const back = () => send({ type: "back" });

  switch (screenOf(state, Boolean(running))) {
    case "reset": {
      const leave = (savedEmail: string) => {
        dropQuery();
        send({ type: "reset-done", email: savedEmail });
      };
      return (
        <Card title={titles.reset}>
          <PasswordReset token={state.resetToken} onDone={leave} />
        </Card>
      );
    }

    case "two-factor": {
      const submit = (code: string) =>
        run(async () => {
          send({ type: "two-factor-failed", text: "" });
          try {
            const reply = await identityClient().verifyMfaSignIn({ challengeToken: challenge, code, organizationIdentifier: "" });
            answer("two-factor", twoFactorAnswer(reply.session), reply.session);
          } catch (error) {
            send({ type: "two-factor-failed", text: twoFactorFailureText(error) });
          }
        });
      return (
        <Card title={titles.twoFactor}>
          <TwoFactor busy={busy} error={state.explicit || state.mfaFailure} onSubmit={submit} onBack={back} />
        </Card>
      );
    }

    case "verify": {
      const confirm = (code: string) =>
        run(async () => {
          send({ type: "clear-failures" });
          try {
            await identityClient().confirmEmailVerification({ email: verifying || email.trim(), token: code });
          } catch (error) {
            fail("verification", signInFailureText(error));
            return;
          }
          send({ type: "verified" });
          await signIn(mode === "register" ? company.trim() : "");
        });
      const resend = () =>
        run(async () => {
          send({ type: "clear-failure", call: "resend" });
          await requestVerification(verifying || email.trim(), true);
        });
      return (
        <Card title={titles.verify}>
          <EmailVerification
            email={verifying ?? ""}
            text={state.verifyText}
            devCode={state.devCode}
            resendUntil={state.resendUntil}
            busy={busy}
            siteKey={siteKey}
            error={verificationErrorOf(state)}
            onVerify={confirm}
            onResend={resend}
            onBack={() => send({ type: "back", endPause: true })}
          />
        </Card>
      );
    }

    case "browser":
      return (
        <Card title={titles.browser}>
          <BrowserWait label={running?.label ?? ""} />
        </Card>
      );

    case "organization": {
      const freshSignIn = challenge === "" && oauthHeld === null;
      const choose = (organization: AvailableOrganization) =>
        run(async () => {
          message("");
          send({ type: "clear-failures" });
          if (challenge !== "") {
            try {
              const reply = await identityClient().verifyMfaSignIn({ challengeToken: challenge, code: "", organizationIdentifier: organization.id });
              answer("two-factor", twoFactorAnswer(reply.session), reply.session);
            } catch (error) {
              message(twoFactorFailureText(error));
            }
          } else if (oauthHeld) {
            try {
              const reply = await identityClient().exchangeOAuthCode({
                code: oauthHeld.code,
                organizationIdentifier: organization.id,
                codeVerifier: oauthHeld.verifier,
              });
              onExchangeReply(reply.session, oauthHeld);
            } catch (error) {
              fail("exchange", signInFailureText(error));
            }
          } else {
            await signIn(organization.id);
          }
        });
      return (
        <Card title={titles.organization}>
          <OrganizationChoice
            organizations={state.organizations ?? []}
            busy={busy}
            captcha={freshSignIn && siteKey !== "" ? <CaptchaWidget siteKey={siteKey} /> : null}
            error={errorLineOf(state)}
            onChoose={choose}
            onBack={back}
          />
        </Card>
      );
    }

    case "sso": {
      const lookUp = (workEmail: string) => {
        message("");
        send({ type: "clear-failures" });
        if (!looksLikeEmail(workEmail)) return send({ type: "invalid", field: "email", text: sso.invalidEmail });
        void run(async () => {
          try {
            const reply = await identityClient().lookupSso({ email: workEmail.trim() });
            if (!reply.available || reply.startUrl === "") return message(sso.notSetUp(emailDomain(workEmail.trim()) ?? sso.thisEmail));
            signInIntegration.track("login_sso_start");
            browserSignIn(reply.startUrl, sso.defaultLabel);
          } catch (error) {
            fail("sso", signInFailureText(error));
          }
        });
      };
      return (
        <Card title={titles.sso}>
          <SsoForm
            initialEmail={email}
            required={state.ssoRequired}
            busy={busy}
            error={errorLineOf(state)}
            emailInvalid={state.invalidField === "email"}
            onSubmit={lookUp}
            onBack={back}
          />
        </Card>
      );
    }

    case "main":
      return (
        <Card
          title={mode === "register" ? titles.register : titles.signIn}
          screen={`main:${mode}:${Boolean(installation?.passwordSignInHidden) && !state.adminForm}`}
        >
          <MainForm
            state={state}
            providers={providers.data}
            busy={busy}
            errorLine={errorLineOf(state)}
            onEdit={(field, value) => send({ type: "edit", field, value })}
            onTogglePassword={() => send({ type: "toggle-password" })}
            onShowAdminForm={() => send({ type: "show-admin-form" })}
            onSubmit={submitMain}
            onOpenSso={() => send({ type: "open-sso" })}
            onSwitchMode={(next) => send({ type: "switch-mode", mode: next })}
            onDefaultSso={(startUrl, label) => {
              message("");
              signInIntegration.track("login_sso_start");
              browserSignIn(startUrl, label);
            }}
            onProvider={(authUrl, label) => {
              message("");
              if (authUrl !== "") browserSignIn(authUrl, label);
            }}
          />
        </Card>
      );
  }
}
