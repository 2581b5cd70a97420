// Sign-in and the session in real Chromium against the stand-in: password sign-in and its
// checks, persistence, renewal and expiry on the page clock, the session the server ends, two-
// factor, registration with e-mail verification, reset, company choice, single sign-on, the
// captcha and attribution; and that the sign-in card loads only the start bundle.
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startRun } from "./harness.mjs";
import { identityAccount } from "../../standin/identity.mjs";
import { demoWorkspace } from "../../standin/handlers.mjs";

let run;
let tab;
before(async () => {
  run = await startRun();
});
after(() => run?.close());
beforeEach(() => run.standin.reset());
afterEach(async () => {
  await tab?.close();
  tab = undefined;
});

const demo = { email: "demo@quelvar.example", password: "demo-password" };
const identity = () => run.standin.state.identity;

async function open(path = "/", options = {}) {
  tab = await run.open(`${run.pageOrigin}${path}`, options);
  return tab.page;
}

/** A page whose clock the test moves; it starts at the real time and runs on. */
async function openWithClock(path = "/", options = {}) {
  tab = await run.open("about:blank", options);
  await tab.page.clock.install({ time: Date.now() });
  await tab.page.goto(`${run.pageOrigin}${path}`);
  return tab.page;
}

async function fillSignIn(page, email, password) {
  await page.getByLabel("Email", { exact: true }).fill(email);
  await page.getByLabel("Password", { exact: true }).fill(password);
}

async function signIn(page, email = demo.email, password = demo.password) {
  await fillSignIn(page, email, password);
  await page.getByRole("button", { name: "Sign in", exact: true }).click();
}

async function signedIn(page) {
  await page.locator(".frame").waitFor();
}

async function waitFor(check, what) {
  for (let i = 0; i < 100; i += 1) {
    const value = check();
    if (value) return value;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`timed out waiting for ${what}`);
}

const alert = (page) => page.getByRole("alert");

function storedRecord(expiresInMs, from = Date.now()) {
  return JSON.stringify({
    accessToken: "stored-token",
    accessTokenExpiresAt: new Date(from + expiresInMs).toISOString(),
    user: { id: "user-demo", email: demo.email, displayName: "Demo", status: "active", createdAt: "", updatedAt: "", emailVerified: true },
    organizationId: "org-demo",
    roles: [],
    permissions: [],
  });
}

describe("password sign-in", () => {
  it("refuses a 7-character password before any call, then signs in, stores and stays signed in", async () => {
    // Once signed in the frame asks for the module map again and stores that answer in the
    // session; the stand-in gives it the same map as the sign-in reply.
    run.standin.state.moduleVisibility = [{ moduleId: "tests", visible: true }];
    const page = await openWithClock();
    await page.getByRole("heading", { name: "Sign in to continue" }).waitFor();
    assert.equal(await page.getByText("Quelvar workspace").count(), 1);
    await signIn(page, demo.email, "1234567");
    await alert(page).getByText("Password must contain at least 8 characters.").waitFor();
    assert.equal(run.standin.callsTo("SignIn").length, 0);

    await signIn(page);
    await signedIn(page);
    const stored = await page.evaluate(() => [localStorage.getItem("movrane.authSession"), localStorage.getItem("movrane.accessToken")]);
    const record = JSON.parse(stored[0]);
    assert.equal(record.user.email, demo.email);
    assert.equal(record.accessToken, stored[1]);
    assert.deepEqual(record.moduleVisibility, { tests: true });

    await page.reload();
    await signedIn(page);
    // The next server call (the renewal, an hour's token after 58 minutes) carries the token.
    await page.clock.fastForward(3_480_000 + 1_000);
    const [refresh] = await waitFor(() => run.standin.callsTo("RefreshSession").length > 0 && run.standin.callsTo("RefreshSession"), "RefreshSession");
    assert.equal(refresh.headers.authorization, `Bearer ${record.accessToken}`);
    const renewed = () => page.evaluate(() => JSON.parse(localStorage.getItem("movrane.authSession") ?? "{}").accessToken);
    for (let i = 0; i < 100 && (await renewed()) === record.accessToken; i += 1) await page.waitForTimeout(50);
    assert.notEqual(await renewed(), record.accessToken, "the renewed token replaced the old one");
    assert.equal(await page.evaluate(() => localStorage.getItem("movrane.accessToken")), await renewed());
  });

  it("gives the demo user the seeded workspace as a server workspace", async () => {
    const page = await open();
    await signIn(page);
    await signedIn(page);
    await page.waitForSelector('[data-check="workspace"][data-status="ready"]');
    assert.equal(await page.textContent(".picker-button"), "Demo workspace");
    // Only a server workspace (one whose id is a UUID) has its collections under its own address.
    await page.click('.rail-button[data-module="collections"]');
    await page.waitForFunction((id) => location.pathname === `/workspaces/${id}/collections`, demoWorkspace.id);
  });

  it("says a wrong password plainly, and counts eight emoji as eight characters", async () => {
    const page = await open();
    await signIn(page, demo.email, "😀".repeat(8));
    await alert(page).getByText("Email or password is incorrect.").waitFor();
    assert.equal(run.standin.callsTo("SignIn").length, 1);
  });
});

describe("renewal and expiry", () => {
  it("renews a 30-second token at 22.5 s of page clock", async () => {
    identity().tokenLifetimeMs = 30_000;
    const page = await openWithClock();
    await signIn(page);
    await signedIn(page);
    await page.clock.fastForward(21_500);
    assert.equal(run.standin.callsTo("RefreshSession").length, 0);
    await page.clock.fastForward(1_500);
    await waitFor(() => run.standin.callsTo("RefreshSession").length === 1, "the renewal");
  });

  it("removes a stored record that ends in 9 s and keeps one that ends in 11 s", async () => {
    const soon = await open("/", { storage: { "movrane.authSession": storedRecord(9_000), "movrane.accessToken": "stored-token" } });
    await soon.getByRole("heading", { name: "Sign in to continue" }).waitFor();
    assert.deepEqual(await soon.evaluate(() => [localStorage.getItem("movrane.authSession"), localStorage.getItem("movrane.accessToken")]), [null, null]);
    await tab.close();
    tab = undefined;
    // The page's clock reads the record's own moment however long a busy machine takes to load it;
    // its timers still run, so the frame comes up as it would.
    const at = Date.now();
    const later = await open("/", { storage: { "movrane.authSession": storedRecord(11_000, at) }, beforeGoto: (p) => p.clock.setFixedTime(at) });
    await signedIn(later);
  });
});

describe("a session the server ends", () => {
  it("shows the sign-in screen with the server's message once, not after a remount", async () => {
    // A minute: at its renewal (45 s) the token still counts as valid (more than 10 s left).
    identity().tokenLifetimeMs = 60_000;
    const page = await openWithClock();
    await signIn(page);
    await signedIn(page);
    run.standin.fault("RefreshSession", {
      code: "Unauthenticated",
      message: "Your admin ended this session.",
      headers: { "Movrane-Security-Policy": "session_revoked" },
      count: 1,
    });
    await page.clock.fastForward(46_000);
    await alert(page).getByText("Your admin ended this session.").waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("movrane.authSession")), null);

    await signIn(page);
    await signedIn(page);
    await page.evaluate(() => window.dispatchEvent(new Event("movrane:auth-session-expired")));
    await page.getByRole("heading", { name: "Sign in to continue" }).waitFor();
    assert.equal(await page.getByText("Your admin ended this session.").count(), 0);
  });
});

describe("security policies", () => {
  it("a failure marked mfa_required puts the set-up screen in front of the application", async () => {
    // A minute: at its renewal (45 s) the token still counts as valid (more than 10 s left).
    identity().tokenLifetimeMs = 60_000;
    const page = await openWithClock();
    await signIn(page);
    await signedIn(page);
    run.standin.fault("RefreshSession", { code: "PermissionDenied", message: "Two-step verification is required.", headers: { "Movrane-Security-Policy": "mfa_required" }, count: 1 });
    await page.clock.fastForward(46_000);
    await page.getByRole("heading", { name: "Set up two-step verification" }).waitFor();
    // The session stays: PermissionDenied ends only the renewal.
    assert.notEqual(await page.evaluate(() => localStorage.getItem("movrane.authSession")), null);
  });
});

function mfaAccount() {
  const account = identityAccount({ email: "ana@example.test", password: "ana-password-1", organizations: ["org-demo"] });
  account.mfa = { enabled: true, secret: "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP", pendingSecret: "", enabledAt: "", recoveryCodes: ["abcde-fghij"] };
  run.standin.state.accounts.push(account);
  return account;
}

describe("two-factor sign-in", () => {
  it("asks for a code, explains too many wrong codes, and accepts a ten-character recovery code", async () => {
    mfaAccount();
    const page = await open();
    await signIn(page, "ana@example.test", "ana-password-1");
    await page.getByRole("heading", { name: "Two-factor authentication" }).waitFor();

    const verify = page.getByRole("button", { name: "Verify and sign in" });
    run.standin.fault("VerifyMfaSignIn", { code: "ResourceExhausted", message: "slow down", count: 1 });
    await page.getByLabel("Authentication code").fill("12a3456");
    assert.equal(await page.getByLabel("Authentication code").inputValue(), "123456");
    await verify.click();
    await alert(page).getByText("Too many wrong codes. Wait 15 minutes and try again.").waitFor();

    await page.getByRole("button", { name: "Use a recovery code" }).click();
    const field = page.getByLabel("Recovery code");
    await field.fill("abcd-fghij");
    assert.equal(await verify.isDisabled(), true);
    await field.fill("abcde-fghij");
    assert.equal(await verify.isEnabled(), true);
    await verify.click();
    await signedIn(page);
    assert.equal(run.standin.callsTo("VerifyMfaSignIn").at(-1).request.code, "abcde-fghij");
  });

  it("after a challenge the company choice sends the challenge with an empty code", async () => {
    const account = mfaAccount();
    run.standin.state.organizations.push({ id: "org-two", name: "Second company", slug: "second" });
    account.organizations.push("org-two");
    identity().turnstileSiteKey = "site-key-1";
    const page = await open();
    await page.getByRole("button", { name: "Solve captcha" }).click();
    await signIn(page, "ana@example.test", "ana-password-1");
    await page.getByRole("button", { name: "Use a recovery code" }).click();
    await page.getByLabel("Recovery code").fill("abcde-fghij");
    await page.getByRole("button", { name: "Verify and sign in" }).click();
    await page.getByRole("heading", { name: "Choose company" }).waitFor();
    // No fresh SignIn is due here, so no security check either.
    assert.equal(await page.locator("[data-turnstile]").count(), 0);
    await page.getByRole("button", { name: /Second company/ }).click();
    await signedIn(page);
    const last = run.standin.callsTo("VerifyMfaSignIn").at(-1).request;
    assert.equal(last.code ?? "", "");
    assert.equal(last.organizationIdentifier, "org-two");
  });
});

describe("registration and verification", () => {
  it("asks for the installation's minimum, then shows the code screen with its countdown", async () => {
    identity().installation = { signUpMode: "open", passwordMinLength: 12 };
    const page = await openWithClock();
    await page.getByRole("button", { name: "Create a new user" }).click();
    await page.getByRole("heading", { name: "Create your account" }).waitFor();
    await page.getByLabel("Email", { exact: true }).fill("new@example.test");
    await page.getByLabel("Display name").fill("New Person");
    await page.getByLabel("Password", { exact: true }).fill("abcdefghijk");
    await page.getByLabel("First company").fill("Acme Labs");
    await page.getByRole("button", { name: "Create account" }).click();
    await alert(page).getByText("Password must contain at least 12 characters.").waitFor();
    assert.equal(run.standin.callsTo("RegisterUser").length, 0);

    await page.getByLabel("Password", { exact: true }).fill("abcdefghijkl");
    await page.getByRole("button", { name: "Create account" }).click();
    await page.getByText("We sent a 6-digit code to your email. Enter it below to activate your account.").waitFor();
    await page.getByText("Local development code").waitFor();
    await page.getByRole("button", { name: "Resend code in 60s" }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Resend code in 60s" }).isDisabled(), true);
    await page.clock.fastForward(1_000);
    await page.getByRole("button", { name: "Resend code in 59s" }).waitFor();

    const devCode = await page.locator(".signin-devcode code").textContent();
    await page.getByLabel("6-digit code").fill(devCode);
    await page.getByRole("button", { name: "Verify and sign in" }).click();
    await signedIn(page);
    assert.equal(run.standin.callsTo("SignIn").at(-1).request.organizationIdentifier, "Acme Labs");
  });

  it("a sign-in of an unverified address starts verification and sends a new code", async () => {
    run.standin.state.accounts.push(identityAccount({ email: "late@example.test", password: "late-password", verified: false, organizations: ["org-demo"] }));
    const page = await open();
    await signIn(page, "late@example.test", "late-password");
    await page.getByText("Confirm your email to finish signing in. We are sending you a new 6-digit code.").waitFor();
    await page.getByRole("heading", { name: "Check late@example.test" }).waitFor();
    assert.equal(run.standin.callsTo("RequestEmailVerification").length, 1);
    assert.equal(await alert(page).count(), 0);
  });
});

describe("password reset and companies", () => {
  it("an expired password leads to a new one, then to sign-in with it", async () => {
    run.standin.state.accounts.push(identityAccount({ email: "old@example.test", password: "old-password", passwordExpired: true, organizations: ["org-demo"] }));
    const page = await open();
    await signIn(page, "old@example.test", "old-password");
    await page.getByRole("heading", { name: "Choose a new password" }).waitFor();
    await page.getByText("Choose a new password for old@example.test. Your administrator turned off the old one.").waitFor();
    await page.getByLabel("New password", { exact: true }).fill("short");
    await page.getByLabel("Repeat the new password").fill("short");
    await page.getByRole("button", { name: "Save new password" }).click();
    await page.getByText("The password must contain at least 8 characters.").waitFor();
    await page.getByLabel("New password", { exact: true }).fill("new-password-1");
    await page.getByLabel("Repeat the new password").fill("new-password-2");
    await page.getByRole("button", { name: "Save new password" }).click();
    await page.getByText("The passwords do not match.").waitFor();
    await page.getByLabel("Repeat the new password").fill("new-password-1");
    await page.getByRole("button", { name: "Save new password" }).click();
    await page.getByText("Your new password is saved. Sign in with it.").waitFor();
    assert.equal(await page.getByLabel("Email", { exact: true }).inputValue(), "old@example.test");
    await page.getByLabel("Password", { exact: true }).fill("new-password-1");
    await page.getByRole("button", { name: "Sign in", exact: true }).click();
    await signedIn(page);
  });

  it("a reset link from the address is checked and its query removed after saving", async () => {
    const token = run.standin.identity.newResetToken(demo.email);
    const page = await open(`/?reset_password=${token}`);
    await page.getByText(`Choose a new password for ${demo.email}. Your administrator turned off the old one.`).waitFor();
    await page.getByLabel("New password", { exact: true }).fill("another-password");
    await page.getByLabel("Repeat the new password").fill("another-password");
    await page.getByRole("button", { name: "Save new password" }).click();
    await page.getByText("Your new password is saved. Sign in with it.").waitFor();
    assert.equal(new URL(page.url()).search, "");
  });

  it("a member of two companies chooses one; none at all gets the invitation text", async () => {
    run.standin.state.organizations.push({ id: "org-two", name: "Second company", slug: "second" });
    run.standin.state.accounts.push(identityAccount({ email: "two@example.test", password: "two-password", organizations: ["org-demo", "org-two"] }));
    run.standin.state.accounts.push(identityAccount({ email: "none@example.test", password: "none-password", organizations: [] }));
    const page = await open();
    await signIn(page, "none@example.test", "none-password");
    await page.getByText("This account is not a member of any company yet. Ask an admin for an invitation or create a company.").waitFor();
    await page.getByRole("button", { name: "Back to sign in" }).click();
    await signIn(page, "two@example.test", "two-password");
    await page.getByRole("heading", { name: "Choose company" }).waitFor();
    await page.getByRole("button", { name: /Second company/ }).getByText("second", { exact: true }).waitFor();
    await page.getByRole("button", { name: /Second company/ }).click();
    await signedIn(page);
    assert.equal(run.standin.callsTo("SignIn").at(-1).request.organizationIdentifier, "org-two");
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem("movrane.authSession")).organizationId), "org-two");
  });
});

describe("single sign-on", () => {
  it("names the domain in lower case when nothing is set up", async () => {
    const page = await open();
    await page.getByRole("button", { name: "Sign in with SSO" }).click();
    await page.getByLabel("Work email").fill("Ana@Example.TEST");
    await page.getByRole("button", { name: "Continue" }).click();
    await alert(page).getByText("Single sign-on is not set up for example.test. Sign in with your password, or ask your admin.").waitFor();
  });

  it("the web round trip returns to the stored path and exchanges the code", async () => {
    identity().ssoDomains.set("quelvar.example", `${run.standin.origin}/__standin/start/sso?return_to=${encodeURIComponent(run.pageOrigin)}`);
    const page = await open("/workspaces/w1?tab=docs#top");
    await page.getByRole("button", { name: "Sign in with SSO" }).click();
    await page.getByLabel("Work email").fill(demo.email);
    await page.getByRole("button", { name: "Continue" }).click();
    await signedIn(page);
    const [start] = identity().starts;
    assert.equal(start.redirect, "/workspaces/w1?tab=docs#top");
    assert.equal(start.challenge, "");
    const exchange = run.standin.callsTo("ExchangeOAuthCode")[0].request;
    assert.match(exchange.code, /^oc_/);
    assert.equal(exchange.codeVerifier ?? "", "");
    const url = new URL(page.url());
    assert.equal(`${url.pathname}${url.search}${url.hash}`, "/workspaces/w1?tab=docs#top");
  });

  it("an error from the identity provider is shown with the table's text", async () => {
    identity().ssoDomains.set("quelvar.example", `${run.standin.origin}/__standin/start/sso?return_to=${encodeURIComponent(run.pageOrigin)}`);
    identity().startOutcome = { error: "sso_not_member", provider: "sso" };
    const page = await open();
    await page.getByRole("button", { name: "Sign in with SSO" }).click();
    await page.getByLabel("Work email").fill(demo.email);
    await page.getByRole("button", { name: "Continue" }).click();
    await alert(page).getByText("Your account is not a member of this organization yet. Ask your admin to invite you.").waitFor();
    assert.equal(new URL(page.url()).pathname, "/");
  });

  it("a domain that requires single sign-on opens its form from the password sign-in", async () => {
    identity().ssoRequiredDomains.add("corp.example");
    const page = await open();
    await signIn(page, "someone@corp.example", "whatever-password");
    await page.getByText("Your organization requires single sign-on for this email. Continue to your company sign-in page.").waitFor();
  });
});

describe("captcha and attribution", () => {
  it("waits for the solved check, sends its token once, and renders in explicit mode", async () => {
    identity().turnstileSiteKey = "site-key-1";
    const page = await open();
    await page.getByRole("button", { name: "Solve captcha" }).waitFor();
    assert.deepEqual(await page.evaluate(() => window.__turnstileRenders[0]), { sitekey: "site-key-1", action: "sign-in", theme: "auto", size: "flexible" });
    await signIn(page);
    await alert(page).getByText("Complete the security check above the button first.").waitFor();
    await page.getByRole("button", { name: "Solve captcha" }).click();
    assert.equal(await page.getByText("Complete the security check above the button first.").count(), 0);
    await page.getByRole("button", { name: "Sign in", exact: true }).click();
    await signedIn(page);
    assert.match(run.standin.callsTo("SignIn")[0].request.turnstileToken, /^stub-solved-0-1$/);
  });

  it("an expired check must be solved again; a script that does not load says so and fails the call", async () => {
    identity().turnstileSiteKey = "site-key-1";
    const page = await open();
    await page.getByRole("button", { name: "Solve captcha" }).click();
    await page.getByRole("button", { name: "Expire captcha" }).click();
    await signIn(page);
    await alert(page).getByText("Complete the security check above the button first.").waitFor();
    assert.equal(run.standin.callsTo("SignIn").length, 0);
    await tab.close();

    identity().captchaScriptFails = true;
    const blocked = await open();
    await blocked.getByText(/The security check failed to load/).waitFor();
    await signIn(blocked);
    await alert(blocked).getByText("Turnstile did not load.").waitFor();
    assert.equal(run.standin.callsTo("SignIn").length, 0);
  });

  it("keeps the partner code and the visit, and sends them once after sign-in", async () => {
    const page = await open("/?via=Partner_1&utm_source=newsletter&utm_campaign=spring");
    const cookie = (await page.context().cookies()).find((c) => c.name === "quelvar_partner");
    assert.equal(cookie.value, "partner_1");
    assert.equal(cookie.sameSite, "Lax");
    await signIn(page);
    await signedIn(page);
    await waitFor(() => identity().attributions.length === 1, "the attribution");
    const [sent] = identity().attributions;
    assert.deepEqual(
      { utmSource: sent.utmSource, utmCampaign: sent.utmCampaign, partnerCode: sent.partnerCode, landingPath: sent.landingPath },
      { utmSource: "newsletter", utmCampaign: "spring", partnerCode: "partner_1", landingPath: "/" },
    );
    const call = run.standin.callsTo("RecordSignupAttribution")[0];
    assert.equal(call.headers["movrane-client"], "web");
    assert.equal(await page.evaluate(() => sessionStorage.getItem("quelvar-signup-attribution")), null);
  });
});

describe("two-factor set-up", () => {
  it("the QR code decodes to the otpauth address, a real code turns it on, and the codes are shown once", async () => {
    const { default: jsQR } = await import(new URL("../../../ui/node_modules/jsqr/dist/jsQR.js", import.meta.url).href);
    const page = await open();
    await signIn(page);
    await signedIn(page);
    await page.evaluate(() => window.dispatchEvent(new Event("movrane:security-policy-mfa-required")));
    await page.getByRole("heading", { name: "Set up two-step verification" }).waitFor();
    await page.getByText("Off. Anyone with your password can sign in.").waitFor();
    await page.getByRole("button", { name: "Set up two-factor" }).click();

    const image = page.getByRole("img", { name: "Authenticator setup QR code" });
    await image.waitFor();
    const pixels = await image.evaluate(async (img) => {
      await img.decode();
      const canvas = document.createElement("canvas");
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const context = canvas.getContext("2d");
      context.drawImage(img, 0, 0);
      return { width: canvas.width, data: Array.from(context.getImageData(0, 0, canvas.width, canvas.height).data) };
    });
    assert.equal(pixels.width, 184);
    const begin = run.standin.callsTo("BeginTotpEnrollment");
    assert.equal(begin.length, 1);
    const account = run.standin.state.accounts.find((a) => a.email === demo.email);
    const decoded = jsQR(new Uint8ClampedArray(pixels.data), pixels.width, pixels.width);
    assert.match(decoded.data, /^otpauth:\/\/totp\//);
    assert.equal(new URL(decoded.data).searchParams.get("secret"), account.mfa.pendingSecret);
    const key = await page.locator(".twofactor-key").textContent();
    assert.equal(key, account.mfa.pendingSecret.match(/.{1,4}/g).join(" "));

    const turnOn = page.getByRole("button", { name: "Turn on" });
    assert.equal(await turnOn.isDisabled(), true);
    const secret = new URL(decoded.data).searchParams.get("secret");
    await page.getByLabel("2. Enter the 6-digit code the app shows").fill(run.standin.identity.totpNow(secret));
    await turnOn.click();
    await page.getByText("Save your recovery codes.").waitFor();
    const codes = await page.locator(".twofactor-codes li").allTextContents();
    assert.equal(codes.length, 10);
    assert.deepEqual(codes, account.mfa.recoveryCodes);
    await page.getByRole("button", { name: "I saved them" }).click();
    const today = await page.evaluate(() => new Date().toLocaleDateString());
    await page.getByText(`On since ${today}. 10 of 10 recovery codes left.`).waitFor();
    assert.equal(await page.locator(".twofactor-codes").count(), 0);

    // New codes with a recovery code (which is used up), then off with an app code.
    await page.getByRole("button", { name: "New recovery codes" }).click();
    const prompt = page.getByLabel("Enter a code from your authenticator app or a recovery code");
    await prompt.fill(codes[0]);
    await page.getByRole("button", { name: "Create new recovery codes" }).click();
    await page.getByText("Save your recovery codes.").waitFor();
    const fresh = await page.locator(".twofactor-codes li").allTextContents();
    assert.equal(fresh.length, 10);
    assert.equal(fresh.includes(codes[0]), false);
    await page.getByRole("button", { name: "I saved them" }).click();
    await page.getByRole("button", { name: "Turn off" }).click();
    await prompt.fill("000000");
    run.standin.fault("DisableMfa", { code: "InvalidArgument", message: "", count: 1 });
    await page.getByRole("button", { name: "Turn off two-factor" }).click();
    await page.getByText("Two-factor settings could not be changed.").waitFor();
    await prompt.fill(run.standin.identity.totpNow(secret));
    await page.getByRole("button", { name: "Turn off two-factor" }).click();
    await page.getByText("Off. Anyone with your password can sign in.").waitFor();

    await page.getByRole("button", { name: "Sign in again" }).click();
    await page.getByRole("heading", { name: "Sign in to continue" }).waitFor();
  });
});

describe("the main form's variants", () => {
  it("an invitation opens registration with the address filled and the query gone, even when registration is closed", async () => {
    identity().installation = { signUpMode: "closed" };
    const page = await open("/join?invite=1&email=%20guest%40example.test%20#x");
    await page.getByRole("heading", { name: "Create your account" }).waitFor();
    assert.equal(await page.getByLabel("Email", { exact: true }).inputValue(), "guest@example.test");
    const url = new URL(page.url());
    assert.equal(`${url.pathname}${url.search}${url.hash}`, "/join#x");
    await page.getByRole("button", { name: "I already have an account" }).click();
    await page.getByRole("heading", { name: "Sign in to continue" }).waitFor();
    // The invitation keeps registration open on this page.
    await page.getByRole("button", { name: "Create a new user" }).waitFor();
  });

  it("closed registration hides the switch; a hidden password sign-in shows the default SSO and the admin button", async () => {
    identity().installation = {
      signUpMode: "closed",
      passwordSignInHidden: true,
      defaultSsoName: "Corp ID",
      defaultSsoStartUrl: `${run.standin.origin}/__standin/start/sso?return_to=${encodeURIComponent(run.pageOrigin)}`,
    };
    const page = await open();
    await page.getByRole("button", { name: "Installation administrator sign-in" }).waitFor();
    assert.equal(await page.getByLabel("Email", { exact: true }).count(), 0);
    assert.equal(await page.locator(".signin-providers").count(), 0);
    await page.getByRole("button", { name: "Installation administrator sign-in" }).click();
    await page.getByText("Password sign-in is for installation administrators only.").waitFor();
    assert.equal(await page.getByRole("button", { name: "Create a new user" }).count(), 0);
    await page.getByRole("button", { name: "Sign in with Corp ID" }).click();
    await signedIn(page);
    assert.equal(identity().starts[0].provider, "sso");
  });

  it("before the list arrives the four providers show disabled; an enabled one makes the web round trip", async () => {
    run.standin.fault("ListAuthProviders", { delayMs: 1_500, count: 1 });
    const page = await open();
    const fallback = page.getByRole("button", { name: "Continue with GitHub" });
    await fallback.waitFor();
    assert.equal(await fallback.isDisabled(), true);
    assert.equal(await fallback.getAttribute("title"), "Continue with GitHub is not configured yet");
    await page.reload();
    identity().providers = [
      { id: "github", label: "Continue with GitHub", enabled: true, authUrl: `${run.standin.origin}/__standin/start/github?return_to=${encodeURIComponent(run.pageOrigin)}` },
    ];
    identity().startOutcome = { error: "github_email_not_verified", provider: "github" };
    const enabled = page.getByRole("button", { name: "Continue with GitHub" });
    await page.waitForFunction(() => [...document.querySelectorAll("button")].some((b) => b.textContent === "Continue with GitHub" && !b.disabled));
    assert.equal(await page.getByRole("button", { name: "Continue with Google" }).count(), 0);
    await enabled.click();
    await alert(page).getByText("GitHub has not verified this email. Verify it there, or sign in with your password.").waitFor();
    identity().startOutcome = null;
    await page.getByRole("button", { name: "Continue with GitHub" }).click();
    await signedIn(page);
  });

  it("Resend asks for a new code once the pause is over and starts the pause again", async () => {
    run.standin.state.accounts.push(identityAccount({ email: "late@example.test", password: "late-password", verified: false, organizations: ["org-demo"] }));
    const page = await openWithClock();
    await signIn(page, "late@example.test", "late-password");
    await page.getByRole("button", { name: /^Resend code in \d+s$/ }).waitFor();
    await page.clock.fastForward(60_000);
    await page.getByRole("button", { name: "Resend code", exact: true }).click();
    await page.getByText("We sent a new code to late@example.test.").waitFor();
    await page.getByRole("button", { name: "Resend code in 60s" }).waitFor();
    assert.equal(run.standin.callsTo("RequestEmailVerification").length, 2);
  });
});

describe("signing out everywhere", () => {
  it("ends the token on the server with its own call, then removes the session", async () => {
    run.standin.state.tokens.add("tok-everywhere");
    const page = await open("/src/test/harness/index.html");
    await page.waitForSelector("body[data-ready=yes]", { state: "attached" });
    const after = await page.evaluate(async (record) => {
      window.harness.setSession(JSON.parse(record));
      return [await window.harness.signOutEverywhere(), window.harness.storedKeys()];
    }, storedRecord(3_600_000).replace("stored-token", "tok-everywhere"));
    assert.deepEqual(after, [null, []]);
    const [call] = run.standin.callsTo("SignOut");
    assert.equal(call.path, "/api/movrane.identity.v1.SessionService/SignOut");
    assert.equal(call.headers.authorization, "Bearer tok-everywhere");
    assert.equal(run.standin.state.tokens.has("tok-everywhere"), false);
  });
});

/** The page, with every script and style it fetches from the build recorded from its first request. */
async function openRecording(path) {
  tab = await run.open("about:blank");
  const fetched = [];
  tab.page.on("request", (request) => {
    const url = new URL(request.url());
    if (url.origin === run.pageOrigin && /\.(js|css)$/.test(url.pathname)) fetched.push(url.pathname);
  });
  await tab.page.goto(`${run.pageOrigin}${path}`);
  return { page: tab.page, fetched };
}

/** The scripts and styles index.html names: the start bundle. */
async function startBundle() {
  const html = await (await fetch(`${run.pageOrigin}/index.html`)).text();
  return [...html.matchAll(/(?:src|href)="(\/assets\/[^"]+\.(?:js|css))"/g)].map((m) => m[1]).sort();
}

describe("what the first screen loads", () => {
  it("the sign-in card fetches only the start bundle; Home and a workspace fetch their chunks when opened", async () => {
    const start = await startBundle();
    assert.ok(start.some((file) => file.endsWith(".js")), `index.html names no script: ${start}`);
    const { page, fetched } = await openRecording("/");
    await page.getByRole("heading", { name: "Sign in to continue" }).waitFor();
    await page.waitForLoadState("networkidle");
    assert.deepEqual([...new Set(fetched)].sort(), start);

    await page.getByLabel("Email", { exact: true }).fill("demo@quelvar.example");
    await page.getByLabel("Password", { exact: true }).fill("demo-password");
    await page.getByRole("button", { name: "Sign in", exact: true }).click();
    await page.locator(".frame").waitFor();
    await page.waitForSelector('[data-check="workspace"][data-status="ready"]');
    const chunk = (name) => fetched.filter((file) => file.startsWith(`/assets/${name}-`) && file.endsWith(".js"));
    assert.equal(chunk("HomeWorkspace").length, 1, `Home's chunk on first show: ${fetched}`);
    assert.deepEqual(chunk("CollectionsView"), [], "the collections view before it was opened");

    await page.click('.rail-button[data-module="collections"]');
    for (let i = 0; i < 100 && chunk("CollectionsView").length === 0; i += 1) await page.waitForTimeout(50);
    assert.equal(chunk("CollectionsView").length, 1, `the collections view's chunk once opened: ${fetched}`);
  });
});
