// The compile-time inputs as the interface reads them (written once in CMakeLists.txt and config/).
export const buildInputs = {
  version: __QUELVAR_VERSION__,
  buildId: __QUELVAR_BUILD_ID__,
  cloudApiUrl: __QUELVAR_CLOUD_API_URL__,
  webAppOrigin: __QUELVAR_WEB_APP_ORIGIN__,
  analyticsGtagUrl: __QUELVAR_ANALYTICS_GTAG_URL__,
  analyticsClarityUrl: __QUELVAR_ANALYTICS_CLARITY_URL__,
  turnstileScriptUrl: __QUELVAR_TURNSTILE_SCRIPT_URL__,
  statusPageUrl: __QUELVAR_STATUS_PAGE_URL__,
  siteUrl: __QUELVAR_SITE_URL__,
  downloadUrl: __QUELVAR_DOWNLOAD_URL__,
} as const;
