// The sign-in screens' decisions as tables: form checks in order, failure texts, two-factor,
// recovery codes, return paths, outside sign-in messages and the server's display form.
import { describe, expect, it } from "vitest";
import { Code, ConnectError } from "@connectrpc/connect";
import { create } from "@bufbuild/protobuf";
import { ErrorDetailSchema } from "../../gen/movrane/errors/v1/errors_pb.js";
import {
  checkSignInForm,
  displayAddress,
  emailDomain,
  providerMessage,
  recoveryCodeReady,
  signInFailureText,
  tidied,
  twoFactorFailureText,
  validReturnPath,
  type SignInForm,
} from "./rules";

const good: SignInForm = { mode: "register", email: "ana@example.org", displayName: "Ana", password: "12345678", company: "Acme" };

describe("form checks, in order", () => {
  it.each<[string, Partial<SignInForm>, number | undefined, string | null]>([
    ["all wrong: the e-mail first", { email: "ana", displayName: "A", password: "1", company: "" }, undefined, "Enter a valid email address."],
    ["an e-mail with a blank", { email: "ana @example.org" }, undefined, "Enter a valid email address."],
    ["an e-mail without a dot after the at sign", { email: "ana@example" }, undefined, "Enter a valid email address."],
    ["a padded e-mail is fine", { email: "  ana@example.org " }, undefined, null],
    ["then the display name", { displayName: " A ", password: "1", company: "" }, undefined, "Display name must contain at least 2 characters."],
    ["then the password", { password: "1234567", company: "" }, undefined, "Password must contain at least 8 characters."],
    ["the installation's minimum", { password: "12345678901" }, 12, "Password must contain at least 12 characters."],
    ["a minimum below 8 stays 8", { password: "1234567" }, 6, "Password must contain at least 8 characters."],
    ["then the company", { company: " A " }, undefined, "Company name must contain at least 2 characters."],
    ["eight emoji are eight characters", { password: "😀".repeat(8) }, undefined, null],
    ["seven emoji (14 UTF-16 units) are seven", { password: "😀".repeat(7) }, undefined, "Password must contain at least 8 characters."],
    ["valid", {}, undefined, null],
  ])("%s", (_name, change, minimum, text) => {
    expect(checkSignInForm({ ...good, ...change }, minimum)).toBe(text);
  });

  it("sign-in ignores name, company and the installation's minimum", () => {
    expect(checkSignInForm({ ...good, mode: "signin", displayName: "", company: "", password: "12345678" }, 12)).toBeNull();
  });
});

function failure(code: Code, message: string, productCode = "", detailMessage = "") {
  const details = productCode || detailMessage ? [{ desc: ErrorDetailSchema, value: create(ErrorDetailSchema, { msg: detailMessage, code: productCode }) }] : [];
  return new ConnectError(message, code, undefined, details);
}

describe("failure table", () => {
  it.each<[string, ConnectError | Error, string]>([
    ["AlreadyExists", failure(Code.AlreadyExists, "exists"), "A user with this email already exists. Please sign in or use another email."],
    ["Unauthenticated", failure(Code.Unauthenticated, "bad password"), "Email or password is incorrect."],
    ["FailedPrecondition, not verified by code", failure(Code.FailedPrecondition, "x", "1.2.3", "Verify it."), "Please verify your email before signing in."],
    ["FailedPrecondition, not verified by words", failure(Code.FailedPrecondition, "The Email Is Not Verified yet"), "Please verify your email before signing in."],
    ["FailedPrecondition without a message", failure(Code.FailedPrecondition, ""), "Please verify your email before signing in."],
    ["FailedPrecondition with a message", failure(Code.FailedPrecondition, "  account locked "), "Account locked."],
    ["FailedPrecondition: the detail wins", failure(Code.FailedPrecondition, "raw", "9.9.9", "company suspended!"), "Company suspended!"],
    ["ResourceExhausted with a message", failure(Code.ResourceExhausted, "slow down"), "Slow down."],
    ["ResourceExhausted without", failure(Code.ResourceExhausted, ""), "Too many attempts. Please wait and try again."],
    ["InvalidArgument unchanged", failure(Code.InvalidArgument, "email: bad format"), "email: bad format"],
    ["InvalidArgument without", failure(Code.InvalidArgument, ""), "Please check the form fields."],
    ["PermissionDenied with a message", failure(Code.PermissionDenied, "not allowed here?"), "Not allowed here?"],
    ["PermissionDenied without", failure(Code.PermissionDenied, ""), "Unexpected error."],
    ["Unavailable with a message", failure(Code.Unavailable, "in maintenance"), "In maintenance."],
    ["Unavailable without", failure(Code.Unavailable, ""), "Authentication service is unavailable. Please check that the backend is running."],
    ["another code", failure(Code.Internal, "boom"), "boom"],
    ["another code without", failure(Code.Internal, ""), "Unexpected error."],
    ["not a server error", new Error("Turnstile did not load."), "Turnstile did not load."],
  ])("%s", (_name, error, text) => {
    expect(signInFailureText(error)).toBe(text);
  });

  it.each([
    ["", ""],
    ["ok", "Ok."],
    ["done!", "Done!"],
    ["  why? ", "Why?"],
  ])("tidied(%j) = %j", (input, output) => expect(tidied(input)).toBe(output));
});

describe("two-factor", () => {
  it.each<[ConnectError, string]>([
    [failure(Code.Unauthenticated, "x"), "This sign-in has expired. Go back and sign in again."],
    [failure(Code.ResourceExhausted, "x"), "Too many wrong codes. Wait 15 minutes and try again."],
    [failure(Code.InvalidArgument, "x"), "That code is not valid. Check the code and try again."],
    [failure(Code.Unavailable, ""), "Authentication service is unavailable. Please check that the backend is running."],
  ])("%s", (error, text) => expect(twoFactorFailureText(error)).toBe(text));

  it.each([
    ["abcde-fghij", true],
    ["abcd-fghij", false],
    ["abcde fghij", true],
    ["abcdefghij", true],
    ["ab-cde-fgh-ij", true],
    ["abcdefghijk", false],
  ])("recovery code %j ready: %s", (code, ready) => expect(recoveryCodeReady(code)).toBe(ready));
});

describe("return paths", () => {
  it.each([
    ["//x", null],
    ["/\\x", null],
    ["/auth/oauth/callback", null],
    ["/auth/oauth/callback?code=1", null],
    ["/a\u0001b", null],
    ["/a\\b", null],
    ["x/y", null],
    ["https://evil.example/", null],
    ["/workspaces/w1?tab=docs#top", "/workspaces/w1?tab=docs#top"],
    ["  /settings  ", "/settings"],
    ["/", "/"],
  ])("%j -> %j", (candidate, path) => expect(validReturnPath(candidate)).toBe(path));
});

describe("outside sign-in messages", () => {
  it.each([
    ["sso_not_configured", "sso", "Single sign-on is not set up for this email domain. Sign in with your password, or ask your admin."],
    ["sso_disabled", "sso", "Single sign-on is turned off for your organization. Ask your admin."],
    ["sso_provider_unreachable", "sso", "We could not reach your organization's identity provider. Try again, or ask your admin to check the SSO settings."],
    ["sso_state_invalid", "sso", "The sign-in link expired or was already used. Start single sign-on again."],
    ["sso_email_domain_mismatch", "sso", "Your identity provider signed you in with an email outside your organization's verified domains."],
    ["sso_email_not_verified", "sso", "Your identity provider has not verified your email address."],
    ["sso_not_member", "sso", "Your account is not a member of this organization yet. Ask your admin to invite you."],
    ["sso_access_denied", "sso", "Your identity provider did not let you sign in to Quelvar. Ask your admin to assign the app to you."],
    ["sso_weird", "sso", "Single sign-on failed (sso_weird). Try again, or ask your admin."],
    ["google_sso_required", "google", 'Your organization requires single sign-on for this email. Use "Sign in with SSO".'],
    ["github_email_not_verified", "github", "GitHub has not verified this email. Verify it there, or sign in with your password."],
    ["oauth_email_not_verified", "gitea", "OAuth has not verified this email. Verify it there, or sign in with your password."],
    [
      "linkedin_domain_managed",
      "linkedin",
      "Accounts on your email domain are managed by your organization. Sign in with SSO, ask an administrator for an invitation, or wait until your request to join is approved.",
    ],
    ["access_denied", "facebook", "Facebook sign-in failed: access_denied"],
    ["missing_code", "", "OAuth sign-in failed: missing_code"],
  ])("%s from %j", (error, provider, text) => expect(providerMessage(error, provider)).toBe(text));

  it.each([
    ["Ana@Example.TEST", "example.test"],
    ["a@b@Sub.Example.org", "sub.example.org"],
    ["@example.org", null],
    ["nobody", null],
  ])("the domain of %j is %j", (email, domain) => expect(emailDomain(email)).toBe(domain));
});

describe("display form of a server address", () => {
  it.each([
    ["https://quelvar.example.com/api", "quelvar.example.com/api"],
    ["http://127.0.0.1:1/api", "127.0.0.1:1/api"],
    ["https://q.example.com", "q.example.com"],
    ["https://q.example.com:8443/", "q.example.com:8443"],
    ["http://localhost:8080/a/b", "localhost:8080/a/b"],
  ])("%s -> %s", (address, display) => expect(displayAddress(address)).toBe(display));
});
