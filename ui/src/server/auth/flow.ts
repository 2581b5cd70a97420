// The sign-in screen's flow as one pure reducer: the form, the held tokens (password reset,
// two-factor challenge, outside sign-in code), the address under verification, the company list,
// the single sign-on form and the error line; which sub-screen shows follows from it.
import type { AvailableOrganization, SignInResponse } from "../../gen/movrane/identity/v1/identity_pb.js";
import { texts, validation, verify } from "./strings";

export type Mode = "signin" | "register";
export type FailedCall = "sso" | "verification" | "resend" | "signIn" | "exchange" | "register";
export type Failures = Partial<Record<FailedCall, string>>;
export type Field = "email" | "displayName" | "password" | "company";

export interface FlowState {
  mode: Mode;
  /** Opened from an invitation: registration stays offered whatever the installation says. */
  invited: boolean;
  email: string;
  displayName: string;
  password: string;
  company: string;
  showPassword: boolean;
  /** The installation hides password sign-in and its administrator asked for the form. */
  adminForm: boolean;
  /** A password reset just ended with a known e-mail. */
  passwordSaved: boolean;
  /** A password-reset token from the link or from an expired password; "" when none. */
  resetToken: string;
  /** A two-factor challenge token; "" when none. */
  challenge: string;
  /** The address whose code is asked for, or null. */
  verifying: string | null;
  verifyText: string;
  devCode: string;
  /** Until when (ms since the epoch) resending waits. */
  resendUntil: number;
  /** The companies to choose from, or null. */
  organizations: AvailableOrganization[] | null;
  /** An outside sign-in's code kept for the company choice that follows it. */
  oauthHeld: { code: string; verifier: string } | null;
  ssoOpen: boolean;
  /** The single sign-on form opened because the organisation requires it. */
  ssoRequired: boolean;
  /** The error line's own message, shown before any failure. */
  explicit: string;
  /** The field the own message is about, while that message shows. */
  invalidField: Field | null;
  failures: Failures;
  mfaFailure: string;
}

export interface FlowStart {
  mode: Mode;
  email: string;
  invited: boolean;
  resetToken: string;
  /** The two-factor challenge kept across a remount. */
  challenge: string;
  /** The one-shot message the screen opens with. */
  message: string;
}

export function initialFlow(start: FlowStart): FlowState {
  return {
    mode: start.mode,
    invited: start.invited,
    email: start.email,
    displayName: "",
    password: "",
    company: "",
    showPassword: false,
    adminForm: false,
    passwordSaved: false,
    resetToken: start.resetToken,
    challenge: start.challenge,
    verifying: null,
    verifyText: "",
    devCode: "",
    resendUntil: 0,
    organizations: null,
    oauthHeld: null,
    ssoOpen: false,
    ssoRequired: false,
    explicit: start.message,
    invalidField: null,
    failures: {},
    mfaFailure: "",
  };
}

/** What an answer carrying a session (or asking for more) means for the flow. */
export type Answer =
  | { kind: "message"; text: string }
  | { kind: "two-factor"; challenge: string }
  | { kind: "new-password"; token: string }
  | { kind: "choose-company"; organizations: AvailableOrganization[] }
  | { kind: "complete" };

/** The answer of `SignIn`. */
export function signInAnswer(reply: SignInResponse): Answer {
  if (!reply.user) return { kind: "message", text: texts.emptyUser };
  if (reply.mfaRequired) return { kind: "two-factor", challenge: reply.mfaChallengeToken };
  if (reply.passwordExpired && reply.passwordChangeToken !== "") return { kind: "new-password", token: reply.passwordChangeToken };
  if (reply.accessToken === "") return { kind: "choose-company", organizations: reply.availableOrganizations };
  return { kind: "complete" };
}

/** The answer of `VerifyMfaSignIn`. */
export function twoFactorAnswer(session: SignInResponse | undefined): Answer {
  if (!session) return { kind: "message", text: texts.emptySession };
  if (session.accessToken === "") return { kind: "choose-company", organizations: session.availableOrganizations };
  return { kind: "complete" };
}

/** The answer of `ExchangeOAuthCode`. */
export function exchangeAnswer(session: SignInResponse | undefined): Answer {
  if (!session) return { kind: "message", text: texts.emptyOAuthSession };
  if (!session.user) return { kind: "message", text: texts.emptyUser };
  if (session.mfaRequired) return { kind: "two-factor", challenge: session.mfaChallengeToken };
  if (session.accessToken === "") return { kind: "choose-company", organizations: session.availableOrganizations };
  return { kind: "complete" };
}

export type FlowAction =
  | { type: "edit"; field: Field; value: string }
  | { type: "toggle-password" }
  | { type: "show-admin-form" }
  | { type: "switch-mode"; mode: Mode }
  /** The main form is sent: the error line and any company list go. */
  | { type: "submit" }
  /** The error line's own message ("" clears it). */
  | { type: "message"; text: string }
  /** A message about one field, which is then marked invalid. */
  | { type: "invalid"; field: Field; text: string }
  /** A solved captcha takes back the request to solve it. */
  | { type: "captcha-solved" }
  | { type: "failed"; call: FailedCall; text: string }
  | { type: "clear-failures" }
  | { type: "clear-failure"; call: FailedCall }
  | { type: "two-factor-failed"; text: string }
  | { type: "answer"; from: "sign-in" | "two-factor" | "exchange"; answer: Answer; held?: { code: string; verifier: string } }
  | { type: "outside-code"; held: { code: string; verifier: string } }
  | { type: "sso-required" }
  | { type: "open-sso" }
  | { type: "verify"; address: string; text: string }
  | { type: "registered"; address: string; devCode: string; resendUntil: number }
  | { type: "code-sent"; text?: string; devCode: string; resendUntil: number }
  | { type: "resend-paused"; resendUntil: number }
  | { type: "verified" }
  | { type: "reset-done"; email: string }
  | { type: "back"; endPause?: boolean };

function applyAnswer(state: FlowState, action: Extract<FlowAction, { type: "answer" }>): FlowState {
  const { answer, from } = action;
  // A two-factor answer settles the company list it may have come from.
  const base = from === "two-factor" ? { ...state, organizations: null } : state;
  switch (answer.kind) {
    case "message":
      return { ...base, explicit: answer.text };
    case "two-factor":
      return { ...base, challenge: answer.challenge };
    case "new-password":
      return { ...base, password: "", resetToken: answer.token };
    case "choose-company":
      return {
        ...base,
        organizations: answer.organizations,
        oauthHeld: from === "exchange" ? (action.held ?? null) : base.oauthHeld,
        explicit: answer.organizations.length === 0 ? texts.noOrganizations : base.explicit,
      };
    case "complete":
      return {
        ...base,
        challenge: from === "two-factor" ? "" : base.challenge,
        oauthHeld: from === "exchange" ? null : base.oauthHeld,
      };
  }
}

export function flowReducer(state: FlowState, action: FlowAction): FlowState {
  const next = step(state, action);
  // A field stays marked only while the message about it shows.
  if (action.type === "invalid" || next.explicit === state.explicit || next.invalidField === null) return next;
  return { ...next, invalidField: null };
}

function step(state: FlowState, action: FlowAction): FlowState {
  switch (action.type) {
    case "edit":
      return { ...state, [action.field]: action.value };
    case "toggle-password":
      return { ...state, showPassword: !state.showPassword };
    case "show-admin-form":
      return { ...state, adminForm: true };
    case "switch-mode":
      return { ...state, explicit: "", failures: {}, mode: action.mode };
    case "submit":
      return { ...state, explicit: "", failures: {}, organizations: null };
    case "message":
      return { ...state, explicit: action.text };
    case "invalid":
      return { ...state, explicit: action.text, invalidField: action.field };
    case "captcha-solved":
      return state.explicit === validation.captcha ? { ...state, explicit: "" } : state;
    case "failed":
      return { ...state, failures: { ...state.failures, [action.call]: action.text } };
    case "clear-failures":
      return { ...state, failures: {} };
    case "clear-failure":
      return { ...state, failures: { ...state.failures, [action.call]: undefined } };
    case "two-factor-failed":
      return { ...state, mfaFailure: action.text };
    case "answer":
      return applyAnswer(state, action);
    case "outside-code":
      return { ...state, oauthHeld: action.held };
    case "sso-required":
      return { ...state, ssoRequired: true, ssoOpen: true };
    case "open-sso":
      return { ...state, explicit: "", ssoRequired: false, ssoOpen: true };
    case "verify":
      return { ...state, verifying: action.address, verifyText: action.text };
    case "registered":
      return { ...state, verifying: action.address, verifyText: verify.afterRegister, devCode: action.devCode, resendUntil: action.resendUntil };
    case "code-sent":
      return {
        ...state,
        verifyText: action.text ?? state.verifyText,
        devCode: action.devCode !== "" ? action.devCode : state.devCode,
        resendUntil: action.resendUntil,
      };
    case "resend-paused":
      return { ...state, resendUntil: action.resendUntil };
    case "verified":
      return { ...state, verifyText: verify.verified };
    case "reset-done":
      return action.email === ""
        ? { ...state, resetToken: "" }
        : { ...state, resetToken: "", email: action.email, mode: "signin", passwordSaved: true };
    case "back":
      return {
        ...state,
        challenge: "",
        organizations: null,
        oauthHeld: null,
        verifying: null,
        verifyText: "",
        devCode: "",
        ssoOpen: false,
        ssoRequired: false,
        failures: {},
        mfaFailure: "",
        explicit: "",
        mode: "signin",
        resendUntil: action.endPause ? 0 : state.resendUntil,
      };
  }
}

export type Screen = "reset" | "two-factor" | "verify" | "browser" | "organization" | "sso" | "main";

/** The sub-screen that shows, first match wins; `browserRunning`: a desktop browser sign-in runs. */
export function screenOf(state: FlowState, browserRunning: boolean): Screen {
  if (state.resetToken !== "") return "reset";
  if (state.challenge !== "" && state.organizations === null) return "two-factor";
  if (state.verifying !== null) return "verify";
  if (browserRunning) return "browser";
  if (state.organizations !== null) return "organization";
  if (state.ssoOpen) return "sso";
  return "main";
}

/** The error line: the own message, else the first failure in the order the screen gives them. */
export function errorLineOf(state: FlowState): string {
  const f = state.failures;
  return state.explicit || f.sso || f.verification || f.resend || f.signIn || f.exchange || f.register || "";
}

/** The verification screen's error line: verification, resend, then the sign-in that followed. */
export function verificationErrorOf(state: FlowState): string {
  const f = state.failures;
  return state.explicit || f.verification || f.resend || f.signIn || "";
}
