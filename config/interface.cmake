# Build settings of the interface that are not the web agent's: the build id it shows, the product's
# cloud API server it talks to and its status page. scripts/run points the cloud address at the stand-in.
set(QUELVAR_BUILD_ID "9fbf1f30" CACHE STRING "Build id the interface shows beside its version")
set(QUELVAR_TURNSTILE_SCRIPT_URL "https://challenges.cloudflare.com/turnstile/v0/api.js?render=explicit"
    CACHE STRING "Script of the captcha widget on the sign-in forms (explicit-render mode)")
set(QUELVAR_CLOUD_API_URL "https://api.quelvar.example" CACHE STRING
    "Base address of the product's cloud API server (the interface's default server)")
# The product's web site, and its download section that a program which cannot update itself points to.
set(QUELVAR_SITE_URL "https://quelvar.example/" CACHE STRING "The product's web site")
set(QUELVAR_DOWNLOAD_URL "https://quelvar.example/#download" CACHE STRING
    "Download section of the product's web site")
set(QUELVAR_STATUS_PAGE_URL "https://status.quelvar.example" CACHE STRING
    "Status page of the cloud server, named when the interface cannot reach it")
# Analytics of the hosted web app (never loaded in the desktop host): the two script addresses,
# each carrying its id. Tests point both at loopback.
set(QUELVAR_ANALYTICS_GTAG_URL "https://www.googletagmanager.com/gtag/js?id=G-QV7D2K4M1P" CACHE STRING
    "Measurement script of the hosted web app, with its measurement id")
set(QUELVAR_ANALYTICS_CLARITY_URL "https://www.clarity.ms/tag/qv7d2k4m1p" CACHE STRING
    "Session-recording script of the hosted web app, with its project id")
