// The main sign-in form: the installation's default single sign-on, e-mail and password (with
// the registration fields), the captcha, the mode switch and the outside providers' buttons.
import type { ListAuthProvidersResponse } from "../../gen/movrane/identity/v1/identity_pb.js";
import { isDesktopHost } from "../../host/host";
import { CaptchaWidget } from "./CaptchaWidget";
import { ErrorLine, errorLineId } from "./Card";
import type { Field, FlowState, Mode } from "./flow";
import { fallbackProviders, sso, texts } from "./strings";

const termsUrl = "https://quelvar.example/terms";
const privacyUrl = "https://quelvar.example/privacy";

export interface MainFormProps {
  state: FlowState;
  /** The provider list, once it has arrived. */
  providers: ListAuthProvidersResponse | undefined;
  busy: boolean;
  errorLine: string;
  onEdit: (field: Field, value: string) => void;
  onTogglePassword: () => void;
  onShowAdminForm: () => void;
  onSubmit: () => void;
  onOpenSso: () => void;
  onSwitchMode: (mode: Mode) => void;
  /** The installation's default single sign-on: its start address and its label. */
  onDefaultSso: (startUrl: string, label: string) => void;
  /** An outside provider's button: its start address ("" when it has none) and its label. */
  onProvider: (authUrl: string, label: string) => void;
}

export function MainForm({ state, providers, busy, errorLine, ...on }: MainFormProps) {
  const { mode } = state;
  const installation = providers?.installation;
  const siteKey = providers?.turnstileSiteKey ?? "";
  const registrationOpen = state.invited || !installation || installation.signUpMode !== "closed";
  const hidden = Boolean(installation?.passwordSignInHidden) && mode === "signin";
  const defaultSso = mode === "signin" && installation && installation.defaultSsoStartUrl !== "" ? installation : null;
  const providerList = providers ? providers.providers : fallbackProviders;
  const intro = mode === "register" ? texts.registerIntro : hidden ? texts.adminOnly : texts.signInIntro;
  // The field a message is about carries it, so a screen reader reads it with the field.
  const invalid = (field: Field) =>
    state.invalidField === field ? { "aria-invalid": true, "aria-describedby": errorLineId } : {};

  return (
    <>
      {defaultSso && (
        <button
          type="button"
          className="signin-default-sso"
          disabled={busy}
          onClick={() => on.onDefaultSso(defaultSso.defaultSsoStartUrl, defaultSso.defaultSsoName || sso.defaultLabel)}
        >
          {sso.signInWith(defaultSso.defaultSsoName || sso.defaultName)}
        </button>
      )}
      {hidden && !state.adminForm ? (
        <>
          <ErrorLine text={errorLine} />
          <button type="button" onClick={on.onShowAdminForm}>
            {texts.adminSignIn}
          </button>
        </>
      ) : (
        <form
          className="signin-form"
          noValidate
          onSubmit={(event) => {
            event.preventDefault();
            on.onSubmit();
          }}
        >
          <p>{intro}</p>
          {mode === "signin" && state.passwordSaved && <p>{texts.passwordSaved}</p>}
          <label>
            {texts.email}
            <input type="email" autoComplete="email" {...invalid("email")} value={state.email} onChange={(e) => on.onEdit("email", e.target.value)} />
          </label>
          {mode === "register" && (
            <label>
              {texts.displayName}
              <input autoComplete="name" {...invalid("displayName")} value={state.displayName} onChange={(e) => on.onEdit("displayName", e.target.value)} />
            </label>
          )}
          <label>
            {texts.password}
            <input
              type={state.showPassword ? "text" : "password"}
              autoComplete={mode === "register" ? "new-password" : "current-password"}
              {...invalid("password")}
              value={state.password}
              onChange={(e) => on.onEdit("password", e.target.value)}
            />
          </label>
          <button type="button" className="signin-link" onClick={on.onTogglePassword}>
            {state.showPassword ? texts.hidePassword : texts.showPassword}
          </button>
          {mode === "register" && (
            <label>
              {texts.firstCompany}
              <input autoComplete="organization" {...invalid("company")} value={state.company} onChange={(e) => on.onEdit("company", e.target.value)} />
            </label>
          )}
          {siteKey !== "" && <CaptchaWidget siteKey={siteKey} />}
          <ErrorLine text={errorLine} id={errorLineId} />
          <button type="submit" disabled={busy}>
            {busy ? texts.working : mode === "register" ? texts.submitRegister : texts.submitSignIn}
          </button>
          {mode === "signin" && (
            <button type="button" onClick={on.onOpenSso}>
              {texts.ssoButton}
            </button>
          )}
          {mode === "register" ? (
            <button type="button" className="signin-link" onClick={() => on.onSwitchMode("signin")}>
              {texts.toSignIn}
            </button>
          ) : (
            registrationOpen && (
              <button type="button" className="signin-link" onClick={() => on.onSwitchMode("register")}>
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
              onClick={() => on.onProvider(provider.authUrl, provider.label.replace(/^Continue with /, "") || sso.yourAccount)}
            >
              {provider.label}
            </button>
          ))}
        </div>
      )}
      {!isDesktopHost() && providers && !providers.installation && (
        <p className="signin-legal">
          <a href={termsUrl}>{texts.terms}</a> · <a href={privacyUrl}>{texts.privacy}</a>
        </p>
      )}
    </>
  );
}
