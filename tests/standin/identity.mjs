// The stand-in's identity and session methods with outcomes a test scripts through
// `state.identity`: sign-in with companies, two-factor (real TOTP), expired passwords, e-mail
// verification with a development code, password reset, single sign-on and outside accounts
// with PKCE (S256 checked), renewal with a settable token lifetime, attribution; plus loopback
// start pages for the browser sign-ins and a captcha stub script that the test solves.
import { createHash, randomBytes, randomUUID } from "node:crypto";
import { connect } from "./deps.mjs";
import { messageSchema } from "./proto.mjs";

const { Code, ConnectError } = connect;
const OTPAuth = await import(new URL("../../ui/node_modules/otpauth/dist/otpauth.node.mjs", import.meta.url).href);

export const devVerificationCode = "246810";
export const notVerifiedCode = "1.2.3";
export const ssoRequiredCode = "1.12.1";
export const resetTokenPrefix = "pwr_";

function detailError(message, code, productCode) {
  return new ConnectError(message, code, undefined, [
    { desc: messageSchema("movrane.errors.v1.ErrorDetail"), value: { msg: message, code: productCode, grpcStatus: "" } },
  ]);
}

export function freshIdentity() {
  return {
    /** Life of every new token. */
    tokenLifetimeMs: 3_600_000,
    /** The installation block of ListAuthProviders (null: the cloud server). */
    installation: null,
    turnstileSiteKey: "",
    /** The captcha stub script answers 503 (a blocked provider). */
    captchaScriptFails: false,
    providers: [],
    /** Domain (lower case) -> single sign-on start URL. */
    ssoDomains: new Map(),
    /** Domains whose users must use single sign-on. */
    ssoRequiredDomains: new Set(),
    /** Outcome of the loopback start pages: null, or {error, provider}. */
    startOutcome: null,
    /** What the start pages saw: {provider, state, challenge, redirect, method}. */
    starts: [],
    /** Code -> {accountId, challenge}; one use each. */
    oauthCodes: new Map(),
    /** What ExchangeOAuthCode saw: {code, verifier, challenge, matched}. */
    exchanges: [],
    challenges: new Map(),
    resetTokens: new Map(),
    verificationCodes: new Map(),
    attributions: [],
    /** Token -> {accountId, organizationId}. */
    sessions: new Map(),
  };
}

/** An account with the fields the identity methods read; `organizations` are ids. */
export function identityAccount(fields) {
  return {
    id: randomUUID(),
    displayName: "",
    verified: true,
    passwordExpired: false,
    organizations: [],
    mfa: { enabled: false, secret: "", pendingSecret: "", enabledAt: "", recoveryCodes: [] },
    supportViewerEmail: "",
    ...fields,
  };
}

function s256(verifier) {
  return createHash("sha256").update(verifier, "utf8").digest("base64url");
}

export function identityExtension(state) {
  const id = () => state.identity;

  function accountOf(email) {
    return state.accounts.find((a) => a.email === email.trim().toLowerCase());
  }

  function withDefaults(account) {
    // The seeded demo account lacks the identity fields.
    if (!account.mfa) Object.assign(account, identityAccount({ ...account, organizations: [state.organizations[0]?.id].filter(Boolean) }));
    return account;
  }

  function userOf(account) {
    return {
      id: account.id, email: account.email, displayName: account.displayName, status: "active",
      createdAt: "2026-01-01T00:00:00Z", updatedAt: "2026-01-01T00:00:00Z", emailVerified: account.verified,
    };
  }

  function organizationsOf(account) {
    return account.organizations.map((orgId) => state.organizations.find((o) => o.id === orgId)).filter(Boolean);
  }

  function issue(account, organization) {
    const token = randomBytes(16).toString("hex");
    state.tokens.add(token);
    id().sessions.set(token, { accountId: account.id, organizationId: organization?.id ?? "" });
    return {
      user: userOf(account),
      accessToken: token,
      accessTokenExpiresAt: new Date(Date.now() + id().tokenLifetimeMs).toISOString(),
      roles: ["owner"],
      permissions: ["*"],
      moduleVisibility: [{ moduleId: "tests", visible: true }, { moduleId: "", visible: false }],
      organizationId: organization?.id ?? "",
      organizationName: organization?.name ?? "",
      organizationSlug: organization?.slug ?? "",
      supportViewerEmail: account.supportViewerEmail,
    };
  }

  /** After the password (or an outside account): a company choice, or the session. */
  function sessionOrChoice(account, organizationIdentifier) {
    const organizations = organizationsOf(account);
    if (organizationIdentifier !== "") {
      const chosen = organizations.find((o) => [o.id, o.slug, o.name].includes(organizationIdentifier));
      if (!chosen) throw new ConnectError("You are not a member of that company.", Code.PermissionDenied);
      return issue(account, chosen);
    }
    if (organizations.length === 1) return issue(account, organizations[0]);
    return {
      user: userOf(account),
      availableOrganizations: organizations.map((o) => ({ id: o.id, name: o.name, slug: o.slug, roles: ["member"] })),
    };
  }

  function afterFirstFactor(account, organizationIdentifier) {
    if (account.mfa.enabled) {
      const token = `mfa_${randomBytes(12).toString("hex")}`;
      id().challenges.set(token, { accountId: account.id, verified: false });
      return { user: userOf(account), mfaRequired: true, mfaChallengeToken: token };
    }
    return sessionOrChoice(account, organizationIdentifier);
  }

  function signedIn(context) {
    const header = context.requestHeader.get("authorization") ?? "";
    const token = header.startsWith("Bearer ") ? header.slice(7) : "";
    const session = id().sessions.get(token);
    if (!state.tokens.has(token) || !session) throw new ConnectError("Sign in first.", Code.Unauthenticated);
    const account = state.accounts.find((a) => a.id === session.accountId);
    return { token, session, account: withDefaults(account) };
  }

  function totp(secret) {
    return new OTPAuth.TOTP({ issuer: "Quelvar", label: "user", secret: OTPAuth.Secret.fromBase32(secret), digits: 6, period: 30 });
  }

  function codeMatches(account, code) {
    const trimmed = code.trim();
    if (/^\d{6}$/.test(trimmed)) return totp(account.mfa.secret).validate({ token: trimmed, window: 1 }) !== null;
    const bare = trimmed.replace(/[\s-]/g, "").toLowerCase();
    const index = account.mfa.recoveryCodes.findIndex((c) => c.replace(/-/g, "") === bare);
    if (index < 0) return false;
    account.mfa.recoveryCodes.splice(index, 1);
    return true;
  }

  function status(account) {
    return {
      totpEnabled: account.mfa.enabled,
      recoveryCodesRemaining: account.mfa.recoveryCodes.length,
      enabledAt: account.mfa.enabledAt,
    };
  }

  function newRecoveryCodes(account) {
    account.mfa.recoveryCodes = Array.from({ length: 10 }, () => {
      const text = randomBytes(5).toString("hex");
      return `${text.slice(0, 5)}-${text.slice(5)}`;
    });
    return [...account.mfa.recoveryCodes];
  }

  function checkCaptcha(token) {
    if (id().turnstileSiteKey !== "" && !token.startsWith("stub-solved-")) {
      throw new ConnectError("Complete the security check.", Code.InvalidArgument);
    }
  }

  function newResetToken(account) {
    const token = `${resetTokenPrefix}${randomBytes(12).toString("hex")}`;
    id().resetTokens.set(token, account.id);
    return token;
  }

  const identityService = {
    listAuthProviders: () => ({
      providers: id().providers,
      installation: id().installation ?? undefined,
      turnstileSiteKey: id().turnstileSiteKey,
    }),
    signIn(req) {
      checkCaptcha(req.turnstileToken);
      const account = accountOf(req.email);
      const domain = req.email.trim().toLowerCase().split("@").pop();
      if (id().ssoRequiredDomains.has(domain)) {
        throw detailError("Your organization requires single sign-on.", Code.FailedPrecondition, ssoRequiredCode);
      }
      if (!account || account.password !== req.password) throw new ConnectError("Wrong email or password.", Code.Unauthenticated);
      withDefaults(account);
      if (!account.verified) throw detailError("email is not verified", Code.FailedPrecondition, notVerifiedCode);
      if (account.passwordExpired) {
        return { user: userOf(account), passwordExpired: true, passwordChangeToken: newResetToken(account) };
      }
      return afterFirstFactor(account, req.organizationIdentifier);
    },
    registerUser(req) {
      checkCaptcha(req.turnstileToken);
      const email = req.email.trim().toLowerCase();
      if (accountOf(email)) throw new ConnectError("user already exists", Code.AlreadyExists);
      const minimum = Math.max(8, id().installation?.passwordMinLength ?? 8);
      if ([...req.password].length < minimum) {
        throw new ConnectError(`Password must contain at least ${minimum} characters.`, Code.InvalidArgument);
      }
      const organization = { id: randomUUID(), name: req.organizationName, slug: req.organizationName.toLowerCase().replace(/\W+/g, "-") };
      state.organizations.push(organization);
      const account = identityAccount({
        email, password: req.password, displayName: req.displayName, verified: false, organizations: [organization.id],
      });
      state.accounts.push(account);
      id().verificationCodes.set(email, devVerificationCode);
      return { user: userOf(account), devVerificationToken: devVerificationCode };
    },
    requestEmailVerification(req) {
      const email = req.email.trim().toLowerCase();
      id().verificationCodes.set(email, devVerificationCode);
      return { message: `We sent a new code to ${email}.`, devVerificationToken: devVerificationCode };
    },
    confirmEmailVerification(req) {
      const email = req.email.trim().toLowerCase();
      const account = accountOf(email);
      if (!account || id().verificationCodes.get(email) !== req.token) {
        throw new ConnectError("That code is not valid.", Code.InvalidArgument);
      }
      account.verified = true;
      id().verificationCodes.delete(email);
      return {};
    },
    verifyMfaSignIn(req) {
      const challenge = id().challenges.get(req.challengeToken);
      if (!challenge) throw new ConnectError("challenge expired", Code.Unauthenticated);
      const account = state.accounts.find((a) => a.id === challenge.accountId);
      if (!challenge.verified) {
        if (!codeMatches(account, req.code)) throw new ConnectError("invalid code", Code.InvalidArgument);
        challenge.verified = true;
      }
      const session = sessionOrChoice(account, req.organizationIdentifier);
      if (session.accessToken) id().challenges.delete(req.challengeToken);
      return { session };
    },
    exchangeOAuthCode(req) {
      const held = id().oauthCodes.get(req.code);
      const matched = held?.challenge ? s256(req.codeVerifier) === held.challenge : req.codeVerifier === "";
      id().exchanges.push({ code: req.code, verifier: req.codeVerifier, challenge: held?.challenge ?? "", matched });
      if (!held) throw new ConnectError("The sign-in code is not valid.", Code.InvalidArgument);
      if (!matched) throw new ConnectError("The code verifier does not match.", Code.InvalidArgument);
      const account = withDefaults(state.accounts.find((a) => a.id === held.accountId));
      const session = afterFirstFactor(account, req.organizationIdentifier);
      if (session.accessToken) id().oauthCodes.delete(req.code);
      return { session };
    },
    lookupSso(req) {
      const domain = req.email.trim().toLowerCase().split("@").pop();
      const startUrl = id().ssoDomains.get(domain);
      return startUrl ? { available: true, connectionName: domain, startUrl } : { available: false };
    },
    getPasswordReset(req) {
      const accountId = id().resetTokens.get(req.token);
      if (!accountId) throw new ConnectError("This link expired. Ask your administrator for a new one.", Code.NotFound);
      return { email: state.accounts.find((a) => a.id === accountId).email };
    },
    completePasswordReset(req) {
      const accountId = id().resetTokens.get(req.token);
      if (!accountId) throw new ConnectError("This link expired. Ask your administrator for a new one.", Code.NotFound);
      const account = state.accounts.find((a) => a.id === accountId);
      account.password = req.newPassword;
      account.passwordExpired = false;
      id().resetTokens.delete(req.token);
      return { email: account.email };
    },
    refreshSession(_req, context) {
      const { token, session, account } = signedIn(context);
      state.tokens.delete(token);
      id().sessions.delete(token);
      const organization = state.organizations.find((o) => o.id === session.organizationId);
      const next = issue(account, organization);
      return { accessToken: next.accessToken, accessTokenExpiresAt: next.accessTokenExpiresAt, roles: next.roles, permissions: next.permissions };
    },
    recordSignupAttribution(req, context) {
      const { account } = signedIn(context);
      id().attributions.push({ accountId: account.id, ...req });
      return {};
    },
    getMfaStatus(_req, context) {
      return { status: status(signedIn(context).account) };
    },
    beginTotpEnrollment(_req, context) {
      const { account } = signedIn(context);
      const secret = new OTPAuth.Secret({ size: 20 }).base32;
      account.mfa.pendingSecret = secret;
      const url = new OTPAuth.TOTP({ issuer: "Quelvar", label: account.email, secret: OTPAuth.Secret.fromBase32(secret) }).toString();
      return { secret, otpauthUrl: url };
    },
    confirmTotpEnrollment(req, context) {
      const { account } = signedIn(context);
      const pending = account.mfa.pendingSecret;
      if (pending === "" || totp(pending).validate({ token: req.code.trim(), window: 1 }) === null) {
        throw new ConnectError("That code is not valid.", Code.InvalidArgument);
      }
      Object.assign(account.mfa, { enabled: true, secret: pending, pendingSecret: "", enabledAt: new Date().toISOString() });
      return { recoveryCodes: newRecoveryCodes(account), status: status(account) };
    },
    disableMfa(req, context) {
      const { account } = signedIn(context);
      if (!account.mfa.enabled || !codeMatches(account, req.code)) throw new ConnectError("That code is not valid.", Code.InvalidArgument);
      Object.assign(account.mfa, { enabled: false, secret: "", enabledAt: "", recoveryCodes: [] });
      return { status: status(account) };
    },
    regenerateRecoveryCodes(req, context) {
      const { account } = signedIn(context);
      if (!account.mfa.enabled || !codeMatches(account, req.code)) throw new ConnectError("That code is not valid.", Code.InvalidArgument);
      return { recoveryCodes: newRecoveryCodes(account), status: status(account) };
    },
  };

  /** The page of a browser sign-in: records what it was given and sends the browser on. */
  function startPage(res, url) {
    const query = url.searchParams;
    const provider = url.pathname.split("/")[3] ?? "";
    const redirect = query.get("redirect") ?? "";
    const challenge = query.get("code_challenge") ?? "";
    const desktopState = /^\/auth\/desktop-handoff\?/.test(redirect) ? new URLSearchParams(redirect.split("?")[1]).get("state") ?? "" : "";
    id().starts.push({ provider, redirect, challenge, method: query.get("code_challenge_method") ?? "", state: desktopState });
    const email = query.get("email") ?? "demo@quelvar.example";
    const outcome = id().startOutcome;
    const result = new URLSearchParams();
    if (outcome) {
      result.set("error", outcome.error);
      result.set("provider", outcome.provider ?? provider);
    } else {
      const account = accountOf(email);
      const code = `oc_${randomBytes(8).toString("hex")}`;
      if (account) id().oauthCodes.set(code, { accountId: account.id, challenge });
      result.set("code", code);
      result.set("organization", query.get("organization") ?? "");
    }
    let location;
    if (challenge !== "") {
      // The desktop hand-off page's part: back to the program through its URL scheme.
      result.set("state", desktopState);
      location = `quelvar://auth/callback?${result}`;
    } else {
      if (redirect !== "") result.set("redirect", redirect);
      location = `${query.get("return_to") ?? ""}/auth/oauth/callback?${result}`;
    }
    res.writeHead(302, { location });
    res.end();
  }

  const turnstileStub = `// Captcha stand-in: renders three buttons the test presses.
window.__turnstileRenders = [];
window.turnstile = {
  render(element, options) {
    const id = String(window.__turnstileRenders.length);
    window.__turnstileRenders.push({ sitekey: options.sitekey, action: options.action, theme: options.theme, size: options.size });
    let solved = 0;
    const box = document.createElement("div");
    box.dataset.turnstile = id;
    for (const [label, act] of [
      ["Solve captcha", () => options.callback("stub-solved-" + id + "-" + (++solved))],
      ["Expire captcha", () => options["expired-callback"]()],
      ["Fail captcha", () => options["error-callback"]()],
    ]) {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = label;
      button.onclick = act;
      box.appendChild(button);
    }
    element.appendChild(box);
    return id;
  },
  reset() {},
  remove(id) {
    document.querySelector('[data-turnstile="' + id + '"]')?.remove();
  },
};
`;

  return {
    handlers: { "movrane.identity.v1.IdentityService": identityService },
    /** Answers the routes of the browser sign-ins and the captcha stub; false for any other. */
    route(req, res, path) {
      const url = new URL(req.url ?? "/", "http://standin");
      if (req.method === "GET" && /^\/__standin\/start\/[\w-]+$/.test(path)) {
        startPage(res, url);
        return true;
      }
      // The server form's check asks the API address itself, which ends in /api.
      if (req.method === "GET" && path === "/api/health") {
        res.writeHead(200, { "content-type": "text/plain" });
        res.end("ok");
        return true;
      }
      if (req.method === "GET" && path === "/__standin/turnstile.js") {
        if (id().captchaScriptFails) {
          res.writeHead(503, { "content-type": "text/plain" });
          res.end("captcha unavailable");
          return true;
        }
        res.writeHead(200, { "content-type": "text/javascript" });
        res.end(turnstileStub);
        return true;
      }
      return false;
    },
    reset() {
      state.identity = freshIdentity();
    },
    newResetToken: (email) => newResetToken(withDefaults(accountOf(email))),
    /** The code an authenticator app shows now for a base32 secret. */
    totpNow: (secret) => totp(secret).generate(),
  };
}
