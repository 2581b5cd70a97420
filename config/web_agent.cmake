# Build settings of the web agent: the hosted web app's two origins, which may always use the
# agent, and the example host that the message for a refused extra origin shows.
set(QUELVAR_WEB_AGENT_PRODUCTION_ORIGIN "https://app.quelvar.example" CACHE STRING
    "Origin of the production web app, always allowed to use the web agent")
set(QUELVAR_WEB_AGENT_STAGING_ORIGIN "https://staging.quelvar.example" CACHE STRING
    "Origin of the staging web app, always allowed to use the web agent")
set(QUELVAR_WEB_AGENT_EXAMPLE_HOST "app.example.com" CACHE STRING
    "Host name of the example address in the web agent's origin message")
