// The sign-in sub-screens other than the main form; the screen owns their calls and states.
import { useEffect, useState, type ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import type { AvailableOrganization } from "../../gen/movrane/identity/v1/identity_pb.js";
import { userTextOf } from "../errors";
import { identityClient } from "../coreClients";
import { cancelDesktopSignIn, takeSignInLink } from "./browserSignIn";
import { authenticatorCodeReady, digitsOnly, recoveryCodeReady } from "./rules";
import { CaptchaWidget } from "./CaptchaWidget";
import { ErrorLine, errorLineId } from "./Card";
import { browser, organization as orgTexts, reset, sso, texts, twoFactor, verify } from "./strings";

export function TwoFactor(props: { busy: boolean; error: string; onSubmit: (code: string) => void; onBack: () => void }) {
  const [recovery, setRecovery] = useState(false);
  const [code, setCode] = useState("");
  const ready = recovery ? recoveryCodeReady(code) : authenticatorCodeReady(code);
  const toggle = () => {
    setRecovery((r) => !r);
    setCode("");
  };
  return (
    <form
      className="signin-form"
      onSubmit={(event) => {
        event.preventDefault();
        if (ready && !props.busy) props.onSubmit(code.trim());
      }}
    >
      <h2>{twoFactor.heading}</h2>
      <p>{recovery ? twoFactor.recoveryText : twoFactor.appText}</p>
      <label>
        {recovery ? twoFactor.recoveryField : twoFactor.appField}
        {recovery ? (
          <input autoComplete="off" maxLength={16} value={code} onChange={(e) => setCode(e.target.value.slice(0, 16))} />
        ) : (
          <input
            inputMode="numeric"
            autoComplete="one-time-code"
            value={code}
            onChange={(e) => setCode(digitsOnly(e.target.value))}
          />
        )}
      </label>
      <ErrorLine text={props.error} />
      <button type="submit" disabled={!ready || props.busy}>
        {props.busy ? twoFactor.submitting : twoFactor.submit}
      </button>
      <button type="button" className="signin-link" onClick={toggle}>
        {recovery ? twoFactor.useApp : twoFactor.useRecovery}
      </button>
      <button type="button" className="signin-link" onClick={props.onBack}>
        {texts.backToSignIn}
      </button>
    </form>
  );
}

function useSecondsLeft(until: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    setNow(Date.now());
    if (until <= Date.now()) return;
    const timer = setInterval(() => setNow(Date.now()), 1_000);
    return () => clearInterval(timer);
  }, [until]);
  return Math.max(0, Math.ceil((until - now) / 1_000));
}

export function EmailVerification(props: {
  email: string;
  text: string;
  devCode: string;
  resendUntil: number;
  busy: boolean;
  siteKey: string;
  error: string;
  onVerify: (code: string) => void;
  onResend: () => void;
  onBack: () => void;
}) {
  const [code, setCode] = useState("");
  const secondsLeft = useSecondsLeft(props.resendUntil);
  const ready = authenticatorCodeReady(code) && !props.busy;
  return (
    <form
      className="signin-form"
      onSubmit={(event) => {
        event.preventDefault();
        if (ready) props.onVerify(code);
      }}
    >
      <h2>{verify.heading(props.email)}</h2>
      <p>{props.text || verify.defaultText}</p>
      {props.devCode !== "" && (
        <div className="signin-devcode">
          <span>{verify.devCode}</span>
          <code>{props.devCode}</code>
        </div>
      )}
      <label>
        {verify.code}
        <input inputMode="numeric" autoComplete="one-time-code" value={code} onChange={(e) => setCode(digitsOnly(e.target.value))} />
      </label>
      {props.siteKey !== "" && <CaptchaWidget siteKey={props.siteKey} />}
      <ErrorLine text={props.error} />
      <button type="submit" disabled={!ready}>
        {props.busy ? verify.submitting : verify.submit}
      </button>
      <button type="button" disabled={secondsLeft > 0 || props.busy} onClick={props.onResend}>
        {secondsLeft > 0 ? verify.resendIn(secondsLeft) : verify.resend}
      </button>
      <button type="button" className="signin-link" onClick={props.onBack}>
        {texts.backToSignIn}
      </button>
    </form>
  );
}

export function PasswordReset({ token, onDone }: { token: string; onDone: (email: string) => void }) {
  const link = useQuery({
    queryKey: ["identity", "password-reset", token],
    queryFn: () => identityClient().getPasswordReset({ token }),
    retry: false,
  });
  const [first, setFirst] = useState("");
  const [second, setSecond] = useState("");
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);

  if (link.isPending) return <p>{reset.checking}</p>;
  if (link.isError) {
    return (
      <>
        <ErrorLine text={userTextOf(link.error)} />
        <button type="button" onClick={() => onDone("")}>
          {texts.backToSignIn}
        </button>
      </>
    );
  }
  const save = async () => {
    setError("");
    if ([...first].length < 8) return setError(reset.tooShort);
    if (first !== second) return setError(reset.mismatch);
    setSaving(true);
    try {
      const reply = await identityClient().completePasswordReset({ token, newPassword: first });
      onDone(reply.email);
    } catch (failure) {
      setError(userTextOf(failure));
    } finally {
      setSaving(false);
    }
  };
  return (
    <form
      className="signin-form"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        if (!saving) void save();
      }}
    >
      <p>
        {reset.intro}
        <strong>{link.data.email}</strong>
        {reset.introEnd}
      </p>
      <label>
        {reset.newPassword}
        <input type="password" autoComplete="new-password" value={first} onChange={(e) => setFirst(e.target.value)} />
      </label>
      <label>
        {reset.repeat}
        <input type="password" autoComplete="new-password" value={second} onChange={(e) => setSecond(e.target.value)} />
      </label>
      <ErrorLine text={error} />
      <button type="submit" disabled={saving}>
        {saving ? reset.submitting : reset.submit}
      </button>
    </form>
  );
}

export function BrowserWait({ label }: { label: string }) {
  const [link, setLink] = useState("");
  const [error, setError] = useState("");
  return (
    <form
      className="signin-form"
      onSubmit={(event) => {
        event.preventDefault();
        if (link.trim() === "") return;
        if (!takeSignInLink(link.trim())) setError(browser.notThisLink);
      }}
    >
      <p>{browser.finish(label)}</p>
      <label>
        {browser.pasteField}
        <input placeholder={browser.placeholder} value={link} onChange={(e) => setLink(e.target.value)} />
      </label>
      <ErrorLine text={error} />
      <button type="submit" disabled={link.trim() === ""}>
        {browser.submit}
      </button>
      <button type="button" onClick={cancelDesktopSignIn}>
        {browser.cancel}
      </button>
    </form>
  );
}

export function OrganizationChoice(props: {
  organizations: AvailableOrganization[];
  busy: boolean;
  captcha: ReactNode;
  error: string;
  onChoose: (organization: AvailableOrganization) => void;
  onBack: () => void;
}) {
  return (
    <div className="signin-form">
      <ul className="signin-organizations">
        {props.organizations.map((organization) => (
          <li key={organization.id}>
            <button type="button" disabled={props.busy} onClick={() => props.onChoose(organization)}>
              <strong>{organization.name}</strong>
              <span>{organization.slug}</span>
              <span>{organization.roles.length > 0 ? organization.roles.join(", ") : orgTexts.member}</span>
            </button>
          </li>
        ))}
      </ul>
      {props.captcha}
      <ErrorLine text={props.error} />
      <button type="button" className="signin-link" onClick={props.onBack}>
        {texts.backToSignIn}
      </button>
    </div>
  );
}

export function SsoForm(props: {
  initialEmail: string;
  required: boolean;
  busy: boolean;
  error: string;
  /** The error line is about the e-mail field. */
  emailInvalid: boolean;
  onSubmit: (email: string) => void;
  onBack: () => void;
}) {
  const [email, setEmail] = useState(props.initialEmail);
  return (
    <form
      className="signin-form"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        if (!props.busy) props.onSubmit(email);
      }}
    >
      <p>{props.required ? sso.required : sso.intro}</p>
      <label>
        {sso.field}
        <input
          type="email"
          autoComplete="email"
          aria-invalid={props.emailInvalid || undefined}
          aria-describedby={props.emailInvalid ? errorLineId : undefined}
          value={email}
          onChange={(e) => setEmail(e.target.value)}
        />
      </label>
      <ErrorLine text={props.error} id={errorLineId} />
      <button type="submit" disabled={props.busy}>
        {props.busy ? sso.submitting : sso.submit}
      </button>
      <button type="button" className="signin-link" onClick={props.onBack}>
        {texts.backToSignIn}
      </button>
    </form>
  );
}
