// Constants that the build injects into the interface (see build-inputs.ts).
declare const __QUELVAR_VERSION__: string;
declare const __QUELVAR_BUILD_ID__: string;
declare const __QUELVAR_CLOUD_API_URL__: string;
declare const __QUELVAR_WEB_APP_ORIGIN__: string;
declare const __QUELVAR_ANALYTICS_GTAG_URL__: string;
declare const __QUELVAR_ANALYTICS_CLARITY_URL__: string;
declare const __QUELVAR_TURNSTILE_SCRIPT_URL__: string;
declare const __QUELVAR_STATUS_PAGE_URL__: string;
declare const __QUELVAR_SITE_URL__: string;
declare const __QUELVAR_DOWNLOAD_URL__: string;

// A module bundled into one script text for the script sandbox's engine (script-text.ts).
declare module "*?script-text" {
  const text: string;
  export default text;
}
