// The sign-in screens' decisions as plain functions: form checks, what a failure says, recovery
// code readiness, return paths, the messages of outside sign-ins, and the server's display form.
import { Code, ConnectError } from "@connectrpc/connect";
import { productCodeOf, userTextOf } from "../errors";
import { failures, providerMessages, ssoErrors, ssoOtherError, twoFactor, validation } from "./strings";

export const notVerifiedCode = "1.2.3";
export const ssoRequiredCode = "1.12.1";

const emailShape = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function looksLikeEmail(text: string): boolean {
  return emailShape.test(text.trim());
}

/** Length in code points, so that an emoji counts once. */
export function codePoints(text: string): number {
  return [...text].length;
}

export interface SignInForm {
  mode: "signin" | "register";
  email: string;
  displayName: string;
  password: string;
  company: string;
}

export function passwordMinimum(mode: SignInForm["mode"], installationMinimum: number | undefined): number {
  return mode === "register" ? Math.max(8, installationMinimum || 8) : 8;
}

export interface FormProblem {
  field: "email" | "displayName" | "password" | "company";
  text: string;
}

/** The first problem of the form, in the order the user reads it, with its field; or null. */
export function formProblem(form: SignInForm, installationMinimum?: number): FormProblem | null {
  if (!looksLikeEmail(form.email)) return { field: "email", text: validation.email };
  if (form.mode === "register" && codePoints(form.displayName.trim()) < 2) return { field: "displayName", text: validation.displayName };
  const minimum = passwordMinimum(form.mode, installationMinimum);
  if (codePoints(form.password) < minimum) return { field: "password", text: validation.password(minimum) };
  if (form.mode === "register" && codePoints(form.company.trim()) < 2) return { field: "company", text: validation.company };
  return null;
}

/** The text of the form's first problem, or null. */
export function checkSignInForm(form: SignInForm, installationMinimum?: number): string | null {
  return formProblem(form, installationMinimum)?.text ?? null;
}

/** Trimmed, first letter upper-cased, ending in a full stop unless it ends in one already. */
export function tidied(text: string): string {
  const trimmed = text.trim();
  if (trimmed === "") return "";
  const upper = trimmed[0].toUpperCase() + trimmed.slice(1);
  return /[.!?]$/.test(upper) ? upper : `${upper}.`;
}

function failureOf(error: unknown): { code: Code | undefined; message: string } {
  if (error instanceof ConnectError) return { code: error.code, message: userTextOf(error, "") };
  return { code: undefined, message: userTextOf(error, "") };
}

/** The e-mail is not verified: the product's code, or the server's words when no code came. */
export function isEmailNotVerified(error: unknown): boolean {
  if (!(error instanceof ConnectError) || error.code !== Code.FailedPrecondition) return false;
  const productCode = productCodeOf(error);
  if (productCode === notVerifiedCode) return true;
  return productCode === "" && /email is not verified/i.test(userTextOf(error, ""));
}

export function isSsoRequired(error: unknown): boolean {
  return productCodeOf(error) === ssoRequiredCode;
}

/** The text of a failed sign-in call (sign-in, registration, verification, look-up, exchange). */
export function signInFailureText(error: unknown): string {
  const { code, message } = failureOf(error);
  switch (code) {
    case Code.AlreadyExists:
      return failures.alreadyExists;
    case Code.Unauthenticated:
      return failures.unauthenticated;
    case Code.FailedPrecondition:
      return isEmailNotVerified(error) || message.trim() === "" ? failures.notVerified : tidied(message);
    case Code.ResourceExhausted:
      return tidied(message) || failures.exhausted;
    case Code.InvalidArgument:
      return message !== "" ? message : failures.invalidArgument;
    case Code.PermissionDenied:
      if (message.trim() !== "") return tidied(message);
      break;
    case Code.Unavailable:
      return tidied(message) || failures.unavailable;
  }
  return userTextOf(error);
}

export function twoFactorFailureText(error: unknown): string {
  const { code } = failureOf(error);
  if (code === Code.Unauthenticated) return twoFactor.expired;
  if (code === Code.ResourceExhausted) return twoFactor.tooMany;
  if (code === Code.InvalidArgument) return twoFactor.invalid;
  return signInFailureText(error);
}

export function recoveryCodeReady(text: string): boolean {
  return text.replace(/[\s-]/g, "").length === 10;
}

export function authenticatorCodeReady(text: string): boolean {
  return /^\d{6}$/.test(text);
}

/** Digits only, at most `max`. */
export function digitsOnly(text: string, max = 6): string {
  return text.replace(/\D/g, "").slice(0, max);
}

// eslint-disable-next-line no-control-regex
const controlCharacter = /[\u0000-\u001f\u007f]/;
const oauthCallbackPath = "/auth/oauth/callback";

/** A path of this app to return to, or null when it could lead anywhere else. */
export function validReturnPath(candidate: string | null | undefined): string | null {
  if (candidate == null) return null;
  const path = candidate.trim();
  if (!path.startsWith("/") || path.startsWith("//") || path.startsWith("/\\")) return null;
  if (controlCharacter.test(path) || path.includes("\\")) return null;
  const base = "https://return.invalid";
  let url: URL;
  try {
    url = new URL(path, base);
  } catch {
    return null;
  }
  if (url.origin !== base) return null;
  if (path.startsWith(oauthCallbackPath)) return null;
  return path;
}

const providerNames: Record<string, string> = { google: "Google", github: "GitHub", linkedin: "LinkedIn", facebook: "Facebook" };

export function providerMessage(error: string, provider: string): string {
  if (provider === "sso") return ssoErrors[error] ?? ssoOtherError(error);
  const name = providerNames[provider] ?? "OAuth";
  if (error.endsWith("_sso_required")) return providerMessages.ssoRequired;
  if (error.endsWith("_email_not_verified")) return providerMessages.emailNotVerified(name);
  if (error.endsWith("_domain_managed")) return providerMessages.domainManaged;
  return providerMessages.failed(name, error);
}

/** The domain a single sign-on look-up names: after the last "@", lower case. */
export function emailDomain(email: string): string | null {
  const at = email.lastIndexOf("@");
  if (at <= 0) return null;
  const domain = email.slice(at + 1).trim().toLowerCase();
  return domain === "" ? null : domain;
}

/** Host (with port), then the path unless it is "/". */
export function displayAddress(address: string): string {
  try {
    const url = new URL(address);
    return url.pathname === "/" || url.pathname === "" ? url.host : `${url.host}${url.pathname}`;
  } catch {
    return address;
  }
}
