// The sign-in screen: one state machine over its sub-screens (password reset, two-factor, e-mail
// verification, the browser hand-off, company choice, single sign-on, the main form), one busy
// flag for every call, and the error line with its precedence.
import { useCallback, useEffect, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Code, ConnectError } from "@connectrpc/connect";
import type { AvailableOrganization, SignInResponse } from "../../gen/movrane/identity/v1/identity_pb.js";
import { isDesktopHost } from "../../host/host";
import { takeSignInMessage } from "../transport";
import { userTextOf } from "../errors";
import { identityClient } from "./identity";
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
  checkSignInForm,
  emailDomain,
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
import { Card, ErrorLine } from "./Card";
import { fallbackProviders, sso, texts, titles, validation, verify } from "./strings";
import "./signin.css";

export const providersKey = ["identity", "auth-providers"] as const;
export const resendPauseMs = 60_000;
const resetTokenPrefix = /^[a-z]{3}_/;
const termsUrl = "https://quelvar.example/terms";
const privacyUrl = "https://quelvar.example/privacy";


// Kept per page, so that a remount (after a navigation to the return path) keeps them.
const retained = { challenge: "", callbackMessage: null as { text: string; until: number } | null };

function takeOneShotMessage(): string {
  const callback = retained.callbackMessage;
  retained.callbackMessage = null;
  if (callback && Date.now() <= callback.until) return callback.text;
  return takeSignInMessage() ?? "";
}

type Mode = "signin" | "register";
type Failures = Partial<Record<"sso" | "verification" | "resend" | "signIn" | "exchange" | "register", string>>;

interface StartState {
  mode: Mode;
  email: string;
  invited: boolean;
  resetToken: string;
}

function startState(): StartState {
  const query = new URLSearchParams(location.search);
  const start: StartState = { mode: "signin", email: "", invited: false, resetToken: "" };
  const reset = query.get("reset_password") ?? "";
  if (resetTokenPrefix.test(reset)) start.resetToken = reset.slice(0, 200);
  if (query.get("invite") === "1") {
    start.mode = "register";
    start.invited = true;
    start.email = (query.get("email") ?? "").trim().slice(0, 254);
    history.replaceState(history.state, "", `${location.pathname}${location.hash}`);
  }
  return start;
}

function dropQuery() {
  history.replaceState(history.state, "", `${location.pathname}${location.hash}`);
}

export function SignInScreen() {
  const queryClient = useQueryClient();
  const [start] = useState(startState);
  const [mode, setMode] = useState<Mode>(start.mode);
  const [invited] = useState(start.invited);
  const [email, setEmail] = useState(start.email);
  const [displayName, setDisplayName] = useState("");
  const [password, setPassword] = useState("");
  const [company, setCompany] = useState("");
  const [showPassword, setShowPassword] = useState(false);
  const [adminForm, setAdminForm] = useState(false);
  const [passwordSaved, setPasswordSaved] = useState(false);
  const [resetToken, setResetToken] = useState(start.resetToken);
  const [challenge, setChallengeState] = useState(retained.challenge);
  const [verifying, setVerifying] = useState<string | null>(null);
  const [verifyText, setVerifyText] = useState("");
  const [devCode, setDevCode] = useState("");
  const [resendUntil, setResendUntil] = useState(0);
  const [organizations, setOrganizations] = useState<AvailableOrganization[] | null>(null);
  const [oauthHeld, setOauthHeld] = useState<{ code: string; verifier: string } | null>(null);
  const [ssoOpen, setSsoOpen] = useState(false);
  const [ssoRequired, setSsoRequired] = useState(false);
  const [busy, setBusy] = useState(false);
  const [explicit, setExplicit] = useState(takeOneShotMessage);
  const [failures, setFailures] = useState<Failures>({});
  const [mfaFailure, setMfaFailure] = useState("");
  const running = useBrowserSignIn((state) => state.running);
  const busyRef = useRef(false);

  const providers = useQuery({
    queryKey: providersKey,
    queryFn: () => identityClient().listAuthProviders({}),
    refetchInterval: 5_000,
    refetchOnWindowFocus: true,
  });
  const installation = providers.data?.installation;
  const siteKey = providers.data?.turnstileSiteKey ?? "";

  const setChallenge = (token: string) => {
    retained.challenge = token;
    setChallengeState(token);
  };

  const fail = (key: keyof Failures, text: string) => setFailures((f) => ({ ...f, [key]: text }));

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
      setExplicit(userTextOf(error));
    }
  };

  const showOrganizations = (list: AvailableOrganization[]) => {
    setOrganizations(list);
    if (list.length === 0) setExplicit(texts.noOrganizations);
  };

  const startPause = () => setResendUntil(Date.now() + resendPauseMs);

  const requestVerification = async (address: string, pauseOnSuccess: boolean) => {
    try {
      const reply = await identityClient().requestEmailVerification({ email: address });
      if (pauseOnSuccess) setVerifyText(reply.message || verify.resent);
      if (reply.devVerificationToken !== "") setDevCode(reply.devVerificationToken);
      startPause();
    } catch (error) {
      if (error instanceof ConnectError && error.code === Code.ResourceExhausted) startPause();
      fail("resend", signInFailureText(error));
    }
  };

  const handleSignInReply = (reply: SignInResponse) => {
    if (!reply.user) return setExplicit(texts.emptyUser);
    if (reply.mfaRequired) return setChallenge(reply.mfaChallengeToken);
    if (reply.passwordExpired && reply.passwordChangeToken !== "") {
      setPassword("");
      setResetToken(reply.passwordChangeToken);
      return;
    }
    if (reply.accessToken === "") return showOrganizations(reply.availableOrganizations);
    complete(reply);
  };

  /** SignIn with a fresh captcha token; `organization` chooses the company. */
  const signIn = async (organization: string) => {
    try {
      const turnstileToken = await captchaHolder.take();
      const reply = await identityClient().signIn({
        email: email.trim(),
        password,
        organizationIdentifier: organization,
        turnstileToken,
      });
      handleSignInReply(reply);
    } catch (error) {
      if (isSsoRequired(error)) {
        setSsoRequired(true);
        setSsoOpen(true);
      } else if (isEmailNotVerified(error) && verifying === null) {
        const address = email.trim();
        setVerifying(address);
        setVerifyText(verify.afterSignIn);
        await requestVerification(address, false);
      }
      fail("signIn", signInFailureText(error));
    }
  };

  const register = async () => {
    try {
      const turnstileToken = await captchaHolder.take();
      const reply = await identityClient().registerUser({
        email: email.trim(),
        displayName: displayName.trim(),
        password,
        organizationName: company.trim(),
        turnstileToken,
      });
      if (!reply.user) return setExplicit(texts.emptyUser);
      signInIntegration.track("sign_up", { method: "email" });
      setVerifying(reply.user.email || email.trim());
      setVerifyText(verify.afterRegister);
      setDevCode(reply.devVerificationToken);
      startPause();
    } catch (error) {
      if (isSsoRequired(error)) {
        setSsoRequired(true);
        setSsoOpen(true);
      }
      fail("register", signInFailureText(error));
    }
  };

  const submitMain = () => {
    setExplicit("");
    setFailures({});
    setOrganizations(null);
    const problem = checkSignInForm({ mode, email, displayName, password, company }, installation?.passwordMinLength);
    if (problem !== null) return setExplicit(problem);
    if (!captchaHolder.ready) return setExplicit(validation.captcha);
    void run(() => (mode === "register" ? register() : signIn("")));
  };

  // A solved challenge takes back the request to solve it.
  useEffect(
    () => captchaHolder.watch(() => captchaHolder.ready && setExplicit((e) => (e === validation.captcha ? "" : e))),
    [],
  );

  const handleExchangeReply = (reply: { session?: SignInResponse }, code: string, verifier: string) => {
    const session = reply.session;
    if (!session) return setExplicit(texts.emptyOAuthSession);
    if (!session.user) return setExplicit(texts.emptyUser);
    if (session.mfaRequired) {
      setChallenge(session.mfaChallengeToken);
      goToPath(takeReturnPath());
      return;
    }
    if (session.accessToken === "") {
      setOauthHeld({ code, verifier });
      return showOrganizations(session.availableOrganizations);
    }
    setOauthHeld(null);
    goToPath(takeReturnPath());
    complete(session);
  };

  const exchange = (code: string, organization: string, verifier: string) =>
    run(async () => {
      try {
        const reply = await identityClient().exchangeOAuthCode({ code, organizationIdentifier: organization, codeVerifier: verifier });
        handleExchangeReply(reply, code, verifier);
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
      setExplicit(text);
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
        if (result.error !== "") {
          setExplicit(providerMessage(result.error, result.provider));
          return;
        }
        setOauthHeld({ code: result.code, verifier: result.codeVerifier });
        void exchange(result.code, result.organization, result.codeVerifier);
      }),
    [],
  );

  const browserSignIn = (startUrl: string, label: string) => {
    if (isDesktopHost()) void startDesktopSignIn(startUrl, label);
    else startWebSignIn(startUrl);
  };

  const backToSignIn = () => {
    setChallenge("");
    setOrganizations(null);
    setOauthHeld(null);
    setVerifying(null);
    setVerifyText("");
    setDevCode("");
    setSsoOpen(false);
    setSsoRequired(false);
    setFailures({});
    setMfaFailure("");
    setExplicit("");
    setMode("signin");
  };

  const errorLine =
    explicit ||
    failures.sso ||
    failures.verification ||
    failures.resend ||
    failures.signIn ||
    failures.exchange ||
    failures.register ||
    "";

  // 1. Password reset.
  if (resetToken !== "") {
    const leave = (savedEmail: string) => {
      dropQuery();
      setResetToken("");
      if (savedEmail !== "") {
        setEmail(savedEmail);
        setMode("signin");
        setPasswordSaved(true);
      }
    };
    return (
      <Card title={titles.reset}>
        <PasswordReset token={resetToken} onDone={leave} />
      </Card>
    );
  }

  // 2. Two-factor, unless a company is being chosen.
  if (challenge !== "" && organizations === null) {
    const submit = (code: string) =>
      run(async () => {
        setMfaFailure("");
        try {
          const reply = await identityClient().verifyMfaSignIn({ challengeToken: challenge, code, organizationIdentifier: "" });
          handleMfaReply(reply.session);
        } catch (error) {
          setMfaFailure(twoFactorFailureText(error));
        }
      });
    return (
      <Card title={titles.twoFactor}>
        <TwoFactor busy={busy} error={explicit || mfaFailure} onSubmit={submit} onBack={backToSignIn} />
      </Card>
    );
  }

  function handleMfaReply(session: SignInResponse | undefined) {
    if (!session) return setExplicit(texts.emptySession);
    if (session.accessToken === "") return showOrganizations(session.availableOrganizations);
    setChallenge("");
    complete(session);
  }

  // 3. E-mail verification.
  if (verifying !== null) {
    const confirm = (code: string) =>
      run(async () => {
        setFailures({});
        try {
          await identityClient().confirmEmailVerification({ email: verifying || email.trim(), token: code });
        } catch (error) {
          fail("verification", signInFailureText(error));
          return;
        }
        setVerifyText(verify.verified);
        await signIn(mode === "register" ? company.trim() : "");
      });
    const resend = () =>
      run(async () => {
        setFailures((f) => ({ ...f, resend: undefined }));
        await requestVerification(verifying || email.trim(), true);
      });
    const back = () => {
      setResendUntil(0);
      backToSignIn();
    };
    return (
      <Card title={titles.verify}>
        <EmailVerification
          email={verifying}
          text={verifyText}
          devCode={devCode}
          resendUntil={resendUntil}
          busy={busy}
          siteKey={siteKey}
          error={explicit || failures.verification || failures.resend || failures.signIn || ""}
          onVerify={confirm}
          onResend={resend}
          onBack={back}
        />
      </Card>
    );
  }

  // 4. The desktop's browser sign-in.
  if (running) {
    return (
      <Card title={titles.browser}>
        <BrowserWait label={running.label} />
      </Card>
    );
  }

  // 5. Company choice.
  if (organizations !== null) {
    const freshSignIn = challenge === "" && oauthHeld === null;
    const choose = (organization: AvailableOrganization) =>
      run(async () => {
        setExplicit("");
        setFailures({});
        if (challenge !== "") {
          try {
            const reply = await identityClient().verifyMfaSignIn({
              challengeToken: challenge,
              code: "",
              organizationIdentifier: organization.id,
            });
            setOrganizations(null);
            handleMfaReply(reply.session);
          } catch (error) {
            setExplicit(twoFactorFailureText(error));
          }
        } else if (oauthHeld) {
          try {
            const reply = await identityClient().exchangeOAuthCode({
              code: oauthHeld.code,
              organizationIdentifier: organization.id,
              codeVerifier: oauthHeld.verifier,
            });
            handleExchangeReply(reply, oauthHeld.code, oauthHeld.verifier);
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
          organizations={organizations}
          busy={busy}
          captcha={freshSignIn && siteKey !== "" ? <CaptchaWidget siteKey={siteKey} /> : null}
          error={errorLine}
          onChoose={choose}
          onBack={() => {
            setOrganizations(null);
            setExplicit("");
          }}
        />
      </Card>
    );
  }

  // 6. Single sign-on.
  if (ssoOpen) {
    const lookUp = (workEmail: string) => {
      setExplicit("");
      setFailures({});
      if (!looksLikeEmail(workEmail)) return setExplicit(sso.invalidEmail);
      void run(async () => {
        try {
          const reply = await identityClient().lookupSso({ email: workEmail.trim() });
          if (!reply.available || reply.startUrl === "") {
            setExplicit(sso.notSetUp(emailDomain(workEmail.trim()) ?? sso.thisEmail));
            return;
          }
          signInIntegration.track("login_sso_start");
          browserSignIn(reply.startUrl, sso.defaultLabel);
        } catch (error) {
          fail("sso", signInFailureText(error));
        }
      });
    };
    return (
      <Card title={titles.sso}>
        <SsoForm initialEmail={email} required={ssoRequired} busy={busy} error={errorLine} onSubmit={lookUp} onBack={backToSignIn} />
      </Card>
    );
  }

  // 7. The main form.
  const registrationOpen = invited || !installation || installation.signUpMode !== "closed";
  const hidden = Boolean(installation?.passwordSignInHidden) && mode === "signin";
  const defaultSso = mode === "signin" && installation && installation.defaultSsoStartUrl !== "" ? installation : null;
  const providerList = providers.data ? providers.data.providers : fallbackProviders;
  const switchMode = (next: Mode) => {
    setExplicit("");
    setFailures({});
    setMode(next);
  };
  const intro = mode === "register" ? texts.registerIntro : hidden ? texts.adminOnly : texts.signInIntro;

  return (
    <Card title={mode === "register" ? titles.register : titles.signIn}>
      {defaultSso && (
        <button
          type="button"
          className="signin-default-sso"
          disabled={busy}
          onClick={() => {
            setExplicit("");
            signInIntegration.track("login_sso_start");
            browserSignIn(defaultSso.defaultSsoStartUrl, defaultSso.defaultSsoName || sso.defaultLabel);
          }}
        >
          {sso.signInWith(defaultSso.defaultSsoName || sso.defaultName)}
        </button>
      )}
      {hidden && !adminForm ? (
        <>
          <ErrorLine text={errorLine} />
          <button type="button" onClick={() => setAdminForm(true)}>
            {texts.adminSignIn}
          </button>
        </>
      ) : (
        <form
          className="signin-form"
          noValidate
          onSubmit={(event) => {
            event.preventDefault();
            submitMain();
          }}
        >
          <p>{intro}</p>
          {mode === "signin" && passwordSaved && <p>{texts.passwordSaved}</p>}
          <label>
            {texts.email}
            <input type="email" autoComplete="email" value={email} onChange={(e) => setEmail(e.target.value)} />
          </label>
          {mode === "register" && (
            <label>
              {texts.displayName}
              <input autoComplete="name" value={displayName} onChange={(e) => setDisplayName(e.target.value)} />
            </label>
          )}
          <label>
            {texts.password}
            <input
              type={showPassword ? "text" : "password"}
              autoComplete={mode === "register" ? "new-password" : "current-password"}
              value={password}
              onChange={(e) => setPassword(e.target.value)}
            />
          </label>
          <button type="button" className="signin-link" onClick={() => setShowPassword((v) => !v)}>
            {showPassword ? texts.hidePassword : texts.showPassword}
          </button>
          {mode === "register" && (
            <label>
              {texts.firstCompany}
              <input autoComplete="organization" value={company} onChange={(e) => setCompany(e.target.value)} />
            </label>
          )}
          {siteKey !== "" && <CaptchaWidget siteKey={siteKey} />}
          <ErrorLine text={errorLine} />
          <button type="submit" disabled={busy}>
            {busy ? texts.working : mode === "register" ? texts.submitRegister : texts.submitSignIn}
          </button>
          {mode === "signin" && (
            <button
              type="button"
              onClick={() => {
                setExplicit("");
                setSsoRequired(false);
                setSsoOpen(true);
              }}
            >
              {texts.ssoButton}
            </button>
          )}
          {mode === "register" ? (
            <button type="button" className="signin-link" onClick={() => switchMode("signin")}>
              {texts.toSignIn}
            </button>
          ) : (
            registrationOpen && (
              <button type="button" className="signin-link" onClick={() => switchMode("register")}>
                {texts.toRegister}
              </button>
            )
          )}
        </form>
      )}
      {!installation?.passwordSignInHidden && (
        <div className="signin-providers">
          {providerList.map((provider) => (
            <button
              key={provider.id}
              type="button"
              disabled={!provider.enabled || busy}
              title={provider.enabled ? provider.description : `${provider.label}${texts.notConfigured}`}
              onClick={() => {
                setExplicit("");
                if (provider.authUrl === "") return;
                const label = provider.label.replace(/^Continue with /, "") || sso.yourAccount;
                browserSignIn(provider.authUrl, label);
              }}
            >
              {provider.label}
            </button>
          ))}
        </div>
      )}
      {!isDesktopHost() && providers.data && !providers.data.installation && (
        <p className="signin-legal">
          <a href={termsUrl}>{texts.terms}</a> · <a href={privacyUrl}>{texts.privacy}</a>
        </p>
      )}
    </Card>
  );
}
