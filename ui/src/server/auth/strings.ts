// Every sentence of sign-in, the session, two-factor and the server address form, in one place.
export const brandLine = "Quelvar workspace";

export const titles = {
  signIn: "Sign in to continue",
  register: "Create your account",
  verify: "Verify your email",
  twoFactor: "Confirm it's you",
  reset: "Choose a new password",
  browser: "Continue in your browser",
  organization: "Choose company",
  sso: "Sign in with SSO",
  setup: "Set up two-step verification",
} as const;

export const texts = {
  emptyUser: "Identity service returned an empty user.",
  emptySession: "Identity service returned an empty session.",
  emptyOAuthSession: "Identity service returned an empty OAuth session.",
  noOrganizations: "This account is not a member of any company yet. Ask an admin for an invitation or create a company.",
  signInIntro: "Use your account email. You will choose a company after sign in when you have access to more than one.",
  registerIntro: "Create your account, verify your email, and then create or join company workspaces with separate roles.",
  adminOnly: "Password sign-in is for installation administrators only.",
  adminSignIn: "Installation administrator sign-in",
  passwordSaved: "Your new password is saved. Sign in with it.",
  email: "Email",
  displayName: "Display name",
  password: "Password",
  showPassword: "Show password",
  hidePassword: "Hide password",
  firstCompany: "First company",
  submitSignIn: "Sign in",
  submitRegister: "Create account",
  working: "Working...",
  ssoButton: "Sign in with SSO",
  toRegister: "Create a new user",
  toSignIn: "I already have an account",
  notConfigured: " is not configured yet",
  backToSignIn: "Back to sign in",
  terms: "Terms",
  privacy: "Privacy",
} as const;

export const validation = {
  email: "Enter a valid email address.",
  displayName: "Display name must contain at least 2 characters.",
  password: (n: number) => `Password must contain at least ${n} characters.`,
  company: "Company name must contain at least 2 characters.",
  captcha: "Complete the security check above the button first.",
} as const;

export const failures = {
  alreadyExists: "A user with this email already exists. Please sign in or use another email.",
  unauthenticated: "Email or password is incorrect.",
  notVerified: "Please verify your email before signing in.",
  exhausted: "Too many attempts. Please wait and try again.",
  invalidArgument: "Please check the form fields.",
  unavailable: "Authentication service is unavailable. Please check that the backend is running.",
} as const;

export const verify = {
  heading: (email: string) => `Check ${email}`,
  defaultText: "Enter the 6-digit code we emailed you.",
  afterSignIn: "Confirm your email to finish signing in. We are sending you a new 6-digit code.",
  afterRegister: "We sent a 6-digit code to your email. Enter it below to activate your account.",
  verified: "Email verified. Signing you in...",
  resent: "We sent you a new code.",
  devCode: "Local development code",
  code: "6-digit code",
  submit: "Verify and sign in",
  submitting: "Verifying...",
  resend: "Resend code",
  resendIn: (seconds: number) => `Resend code in ${seconds}s`,
} as const;

export const twoFactor = {
  heading: "Two-factor authentication",
  appText: "Open your authenticator app and enter the 6-digit code for Quelvar.",
  appField: "Authentication code",
  recoveryText: "Enter one of the recovery codes you saved when you turned on two-factor. Each code works once.",
  recoveryField: "Recovery code",
  useRecovery: "Use a recovery code",
  useApp: "Use authenticator app",
  submit: "Verify and sign in",
  submitting: "Checking...",
  expired: "This sign-in has expired. Go back and sign in again.",
  tooMany: "Too many wrong codes. Wait 15 minutes and try again.",
  invalid: "That code is not valid. Check the code and try again.",
} as const;

export const reset = {
  checking: "Checking the link…",
  intro: "Choose a new password for ",
  introEnd: ". Your administrator turned off the old one.",
  newPassword: "New password",
  repeat: "Repeat the new password",
  tooShort: "The password must contain at least 8 characters.",
  mismatch: "The passwords do not match.",
  submit: "Save new password",
  submitting: "Saving...",
} as const;

export const organization = {
  member: "Member",
} as const;

export const sso = {
  required: "Your organization requires single sign-on for this email. Continue to your company sign-in page.",
  intro: "Enter your work email. We will send you to your company's sign-in page (Okta, Microsoft Entra ID, Google Workspace and others).",
  field: "Work email",
  submit: "Continue",
  submitting: "Looking up...",
  invalidEmail: "Enter your work email address.",
  notSetUp: (domain: string) => `Single sign-on is not set up for ${domain}. Sign in with your password, or ask your admin.`,
  thisEmail: "this email",
  defaultName: "SSO",
  defaultLabel: "single sign-on",
  signInWith: (name: string) => `Sign in with ${name}`,
  yourAccount: "your account",
} as const;

export const browser = {
  finish: (label: string) => `Finish signing in with ${label} in the browser window that opened. Quelvar continues here by itself.`,
  pasteField: "Browser did not bring you back? Paste the sign-in link",
  placeholder: "quelvar://auth/callback?…",
  submit: "Continue",
  cancel: "Cancel",
  notThisLink: "This is not the sign-in link of this sign-in. Copy it from the browser tab that opened, or start again.",
} as const;

export const providerMessages = {
  ssoRequired: 'Your organization requires single sign-on for this email. Use "Sign in with SSO".',
  emailNotVerified: (name: string) => `${name} has not verified this email. Verify it there, or sign in with your password.`,
  domainManaged:
    "Accounts on your email domain are managed by your organization. Sign in with SSO, ask an administrator for an invitation, or wait until your request to join is approved.",
  failed: (name: string, code: string) => `${name} sign-in failed: ${code}`,
} as const;

export const ssoErrors: Record<string, string> = {
  sso_not_configured: "Single sign-on is not set up for this email domain. Sign in with your password, or ask your admin.",
  sso_disabled: "Single sign-on is turned off for your organization. Ask your admin.",
  sso_provider_unreachable: "We could not reach your organization's identity provider. Try again, or ask your admin to check the SSO settings.",
  sso_state_invalid: "The sign-in link expired or was already used. Start single sign-on again.",
  sso_email_domain_mismatch: "Your identity provider signed you in with an email outside your organization's verified domains.",
  sso_email_not_verified: "Your identity provider has not verified your email address.",
  sso_not_member: "Your account is not a member of this organization yet. Ask your admin to invite you.",
  sso_access_denied: "Your identity provider did not let you sign in to Quelvar. Ask your admin to assign the app to you.",
};
export const ssoOtherError = (code: string) => `Single sign-on failed (${code}). Try again, or ask your admin.`;

export const fallbackProviders = [
  { id: "google", name: "Google" },
  { id: "github", name: "GitHub" },
  { id: "linkedin", name: "LinkedIn" },
  { id: "facebook", name: "Facebook" },
].map(({ id, name }) => ({
  id,
  label: `Continue with ${name}`,
  enabled: false,
  authUrl: "",
  description: `Use a ${name} account when OAuth is configured.`,
}));

export const captcha = {
  notLoaded: "Turnstile did not load.",
  loadFailed:
    "The security check failed to load. Allow challenges.cloudflare.com in your ad blocker or network, then reload the page.",
  timeout: "Wait until the security check above the button shows Success, then try again.",
} as const;

export const card = {
  heading: "Two-factor authentication",
  intro:
    "Ask for a code from an authenticator app (Google Authenticator, 1Password, Authy, Microsoft Authenticator) every time you sign in, in addition to your password or Google, GitHub, LinkedIn or Facebook account.",
  loading: "Loading...",
  unavailable: "Two-factor settings are unavailable.",
  off: "Off.",
  offHint: " Anyone with your password can sign in.",
  setUp: "Set up two-factor",
  scan: "1. Scan this QR code with your authenticator app.",
  qrLabel: "Authenticator setup QR code",
  manual: "Can't scan it? Enter this key manually:",
  enterCode: "2. Enter the 6-digit code the app shows",
  turnOn: "Turn on",
  checking: "Checking...",
  cancel: "Cancel",
  on: "On",
  since: " since ",
  left: (n: number) => `. ${n} of 10 recovery codes left.`,
  newCodes: "New recovery codes",
  turnOff: "Turn off",
  codePrompt: "Enter a code from your authenticator app or a recovery code",
  confirmOff: "Turn off two-factor",
  confirmNew: "Create new recovery codes",
  saveCodes: "Save your recovery codes.",
  saveHint: " Each code signs you in once if you lose your phone. They will not be shown again.",
  copy: "Copy codes",
  copied: "Copied",
  saved: "I saved them",
  changeFailed: "Two-factor settings could not be changed.",
} as const;

export const setup = {
  text: "Your organization requires two-step verification. Set it up below, then sign in again with your password and a code from your authenticator app. If it is already on, just sign in again.",
  again: "Sign in again",
} as const;

export const supportView = {
  before: "Read-only support view of ",
  after: ". Changes are refused and secret values are hidden.",
  endsAt: (time: string) => ` Ends at ${time}.`,
  end: "End view",
} as const;

export const server = {
  line: (display: string) => `Server: ${display}`,
  cloud: "Quelvar Cloud",
  change: "Change",
  label: "Self-hosted server address",
  example: "https://quelvar.example.com/api",
  connect: "Connect",
  checking: "Checking…",
  useCloud: "Use Quelvar Cloud",
  cancel: "Cancel",
  noAnswer: (display: string) => `No Quelvar server answered at ${display}. For a self-hosted server, the address ends in /api.`,
} as const;
