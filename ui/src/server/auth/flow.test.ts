// The sign-in flow as tables: every transition of the reducer from a given state, the answers of
// the three sign-in calls, which sub-screen shows, and the error lines' precedence.
import { describe, expect, it } from "vitest";
import { create } from "@bufbuild/protobuf";
import { AvailableOrganizationSchema, SignInResponseSchema, UserSchema, type SignInResponse } from "../../gen/movrane/identity/v1/identity_pb.js";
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
  type FlowAction,
  type FlowState,
} from "./flow";

const start = initialFlow({ mode: "signin", email: "", invited: false, resetToken: "", challenge: "", message: "" });
const acme = create(AvailableOrganizationSchema, { id: "o1", name: "Acme", slug: "acme" });
const held = { code: "c", verifier: "v" };
const at = (change: Partial<FlowState>): FlowState => ({ ...start, ...change });

describe("transitions", () => {
  const cases: Array<[string, Partial<FlowState>, FlowAction, Partial<FlowState>]> = [
    ["typing the e-mail", {}, { type: "edit", field: "email", value: "ana@x.io" }, { email: "ana@x.io" }],
    ["showing the password", {}, { type: "toggle-password" }, { showPassword: true }],
    ["hiding it again", { showPassword: true }, { type: "toggle-password" }, { showPassword: false }],
    ["the administrator form", {}, { type: "show-admin-form" }, { adminForm: true }],
    ["to registration: message and failures go", { explicit: "x", failures: { signIn: "y" } }, { type: "switch-mode", mode: "register" }, { mode: "register", explicit: "", failures: {} }],
    ["submit clears the line and the company list", { explicit: "x", failures: { register: "y" }, organizations: [acme] }, { type: "submit" }, { explicit: "", failures: {}, organizations: null }],
    ["a message", {}, { type: "message", text: "Enter a valid email address." }, { explicit: "Enter a valid email address." }],
    ["a field's problem marks the field", {}, { type: "invalid", field: "email", text: "Enter a valid email address." }, { explicit: "Enter a valid email address.", invalidField: "email" }],
    ["the next submit takes the mark away with the message", { explicit: "x", invalidField: "email" }, { type: "submit" }, { explicit: "", invalidField: null, failures: {}, organizations: null }],
    ["a failure keeps the mark while its message shows", { explicit: "x", invalidField: "password" }, { type: "failed", call: "signIn", text: "y" }, { failures: { signIn: "y" } }],
    ["another message takes the mark away", { explicit: "x", invalidField: "password" }, { type: "message", text: "z" }, { explicit: "z", invalidField: null }],
    ["a solved captcha takes back its own request", { explicit: "Complete the security check above the button first." }, { type: "captcha-solved" }, { explicit: "" }],
    ["a solved captcha leaves other messages", { explicit: "Email or password is incorrect." }, { type: "captcha-solved" }, { explicit: "Email or password is incorrect." }],
    ["a failure adds to the others", { failures: { sso: "a" } }, { type: "failed", call: "signIn", text: "b" }, { failures: { sso: "a", signIn: "b" } }],
    ["all failures go", { failures: { sso: "a", resend: "b" } }, { type: "clear-failures" }, { failures: {} }],
    ["one failure goes", { failures: { sso: "a", resend: "b" } }, { type: "clear-failure", call: "resend" }, { failures: { sso: "a", resend: undefined } }],
    ["a two-factor failure", {}, { type: "two-factor-failed", text: "That code is not valid." }, { mfaFailure: "That code is not valid." }],
    ["sign-in answered with a challenge", {}, { type: "answer", from: "sign-in", answer: { kind: "two-factor", challenge: "ch" } }, { challenge: "ch" }],
    ["sign-in with an expired password", { password: "old" }, { type: "answer", from: "sign-in", answer: { kind: "new-password", token: "pwd_1" } }, { password: "", resetToken: "pwd_1" }],
    ["companies to choose", {}, { type: "answer", from: "sign-in", answer: { kind: "choose-company", organizations: [acme] } }, { organizations: [acme] }],
    [
      "no company at all",
      {},
      { type: "answer", from: "sign-in", answer: { kind: "choose-company", organizations: [] } },
      { organizations: [], explicit: "This account is not a member of any company yet. Ask an admin for an invitation or create a company." },
    ],
    ["an empty user", {}, { type: "answer", from: "sign-in", answer: { kind: "message", text: "Identity service returned an empty user." } }, { explicit: "Identity service returned an empty user." }],
    ["sign-in complete keeps everything", { challenge: "" }, { type: "answer", from: "sign-in", answer: { kind: "complete" } }, {}],
    ["two-factor complete drops the challenge and the list", { challenge: "ch", organizations: [acme] }, { type: "answer", from: "two-factor", answer: { kind: "complete" } }, { challenge: "", organizations: null }],
    ["two-factor asks for a company", { challenge: "ch" }, { type: "answer", from: "two-factor", answer: { kind: "choose-company", organizations: [acme] } }, { organizations: [acme] }],
    ["two-factor without a session", { challenge: "ch", organizations: [acme] }, { type: "answer", from: "two-factor", answer: { kind: "message", text: "empty" } }, { organizations: null, explicit: "empty" }],
    ["an exchange asks for a company: its code is kept", {}, { type: "answer", from: "exchange", answer: { kind: "choose-company", organizations: [acme] }, held }, { organizations: [acme], oauthHeld: held }],
    ["an exchange completes: the code goes", { oauthHeld: held }, { type: "answer", from: "exchange", answer: { kind: "complete" }, held }, { oauthHeld: null }],
    ["an exchange asks for two-factor", {}, { type: "answer", from: "exchange", answer: { kind: "two-factor", challenge: "ch" }, held }, { challenge: "ch" }],
    ["an outside code arrives", {}, { type: "outside-code", held }, { oauthHeld: held }],
    ["single sign-on required", {}, { type: "sso-required" }, { ssoOpen: true, ssoRequired: true }],
    ["single sign-on chosen", { explicit: "x", ssoRequired: true }, { type: "open-sso" }, { ssoOpen: true, ssoRequired: false, explicit: "" }],
    ["an unverified sign-in", {}, { type: "verify", address: "ana@x.io", text: "Confirm your email" }, { verifying: "ana@x.io", verifyText: "Confirm your email" }],
    [
      "registered",
      { devCode: "old" },
      { type: "registered", address: "ana@x.io", devCode: "", resendUntil: 61_000 },
      { verifying: "ana@x.io", verifyText: "We sent a 6-digit code to your email. Enter it below to activate your account.", devCode: "", resendUntil: 61_000 },
    ],
    ["a code resent", { verifyText: "a", devCode: "111111" }, { type: "code-sent", text: "We sent you a new code.", devCode: "", resendUntil: 9 }, { verifyText: "We sent you a new code.", devCode: "111111", resendUntil: 9 }],
    ["the first code after sign-in keeps the text", { verifyText: "a" }, { type: "code-sent", devCode: "222222", resendUntil: 9 }, { verifyText: "a", devCode: "222222", resendUntil: 9 }],
    ["a refused resend still pauses", {}, { type: "resend-paused", resendUntil: 7 }, { resendUntil: 7 }],
    ["verified", { verifyText: "a" }, { type: "verified" }, { verifyText: "Email verified. Signing you in..." }],
    ["a reset without an e-mail", { resetToken: "pwd_1", mode: "register" }, { type: "reset-done", email: "" }, { resetToken: "" }],
    ["a reset with an e-mail", { resetToken: "pwd_1", mode: "register" }, { type: "reset-done", email: "ana@x.io" }, { resetToken: "", email: "ana@x.io", mode: "signin", passwordSaved: true }],
  ];
  it.each(cases)("%s", (_name, from, action, change) => {
    expect(flowReducer(at(from), action)).toEqual(at({ ...from, ...change }));
  });

  const busy: Partial<FlowState> = {
    mode: "register",
    challenge: "ch",
    organizations: [acme],
    oauthHeld: held,
    verifying: "ana@x.io",
    verifyText: "t",
    devCode: "123456",
    ssoOpen: true,
    ssoRequired: true,
    failures: { sso: "a" },
    mfaFailure: "m",
    explicit: "e",
    resendUntil: 99,
    email: "ana@x.io",
  };
  const cleared: Partial<FlowState> = {
    mode: "signin",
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
  };
  it.each<[string, FlowAction, Partial<FlowState>]>([
    ["back to sign-in keeps the pause and the typed e-mail", { type: "back" }, { ...cleared, resendUntil: 99 }],
    ["back from verification ends the pause", { type: "back", endPause: true }, { ...cleared, resendUntil: 0 }],
  ])("%s", (_name, action, change) => {
    expect(flowReducer(at(busy), action)).toEqual(at({ ...busy, ...change }));
  });
});

describe("answers", () => {
  const user = create(UserSchema, { id: "u1", email: "ana@x.io" });
  const reply = (change: Partial<Omit<SignInResponse, "$typeName">> = {}) => create(SignInResponseSchema, { user, accessToken: "tok", ...change });
  it.each<[string, SignInResponse, Answer, Answer, Answer]>([
    ["a session", reply(), { kind: "complete" }, { kind: "complete" }, { kind: "complete" }],
    [
      "no user",
      reply({ user: undefined }),
      { kind: "message", text: "Identity service returned an empty user." },
      { kind: "complete" },
      { kind: "message", text: "Identity service returned an empty user." },
    ],
    [
      "a challenge",
      reply({ mfaRequired: true, mfaChallengeToken: "ch", accessToken: "" }),
      { kind: "two-factor", challenge: "ch" },
      { kind: "choose-company", organizations: [] },
      { kind: "two-factor", challenge: "ch" },
    ],
    [
      "an expired password",
      reply({ passwordExpired: true, passwordChangeToken: "pwd_1", accessToken: "" }),
      { kind: "new-password", token: "pwd_1" },
      { kind: "choose-company", organizations: [] },
      { kind: "choose-company", organizations: [] },
    ],
    [
      "an expired password without its token",
      reply({ passwordExpired: true, accessToken: "" }),
      { kind: "choose-company", organizations: [] },
      { kind: "choose-company", organizations: [] },
      { kind: "choose-company", organizations: [] },
    ],
    [
      "companies",
      reply({ accessToken: "", availableOrganizations: [acme] }),
      { kind: "choose-company", organizations: [acme] },
      { kind: "choose-company", organizations: [acme] },
      { kind: "choose-company", organizations: [acme] },
    ],
  ])("%s: sign-in, two-factor and exchange", (_name, answer, bySignIn, byTwoFactor, byExchange) => {
    expect(signInAnswer(answer)).toEqual(bySignIn);
    expect(twoFactorAnswer(answer)).toEqual(byTwoFactor);
    expect(exchangeAnswer(answer)).toEqual(byExchange);
  });

  it("no session at all", () => {
    expect(twoFactorAnswer(undefined)).toEqual({ kind: "message", text: "Identity service returned an empty session." });
    expect(exchangeAnswer(undefined)).toEqual({ kind: "message", text: "Identity service returned an empty OAuth session." });
  });
});

describe("which sub-screen shows", () => {
  it.each<[string, Partial<FlowState>, boolean, string]>([
    ["nothing held", {}, false, "main"],
    ["a reset token wins over everything", { resetToken: "pwd_1", challenge: "ch", verifying: "a", ssoOpen: true }, true, "reset"],
    ["a challenge", { challenge: "ch", verifying: "a" }, true, "two-factor"],
    ["a challenge with a company list shows the list", { challenge: "ch", organizations: [acme] }, false, "organization"],
    ["an address under verification", { verifying: "a", organizations: [acme] }, true, "verify"],
    ["a desktop browser sign-in", { organizations: [acme], ssoOpen: true }, true, "browser"],
    ["a company list", { organizations: [], ssoOpen: true }, false, "organization"],
    ["the single sign-on form", { ssoOpen: true }, false, "sso"],
  ])("%s", (_name, change, browser, screen) => {
    expect(screenOf(at(change), browser)).toBe(screen);
  });
});

describe("error lines", () => {
  const all = { sso: "sso", verification: "verification", resend: "resend", signIn: "signIn", exchange: "exchange", register: "register" };
  it("the own message first, then the failures in their order", () => {
    expect(errorLineOf(at({ explicit: "own", failures: all }))).toBe("own");
    const order: string[] = [];
    let failures: FlowState["failures"] = { ...all };
    for (let line = errorLineOf(at({ failures })); line !== ""; line = errorLineOf(at({ failures }))) {
      order.push(line);
      failures = { ...failures, [line]: undefined };
    }
    expect(order).toEqual(["sso", "verification", "resend", "signIn", "exchange", "register"]);
  });

  it("the verification screen shows only its own calls' failures", () => {
    expect(verificationErrorOf(at({ failures: { sso: "sso", register: "register" } }))).toBe("");
    expect(verificationErrorOf(at({ failures: { resend: "resend", signIn: "signIn" } }))).toBe("resend");
    expect(verificationErrorOf(at({ explicit: "own", failures: { verification: "v" } }))).toBe("own");
  });
});
