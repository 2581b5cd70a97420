// A stand-in for the desktop's host object in Chromium, for pages that look at what only the
// desktop shows (the server line and its form): the host test holds, every command is refused.
// Passed as an init script, so it must use nothing from outside.
export function desktopHostScript() {
  window.__QUELVAR_HOST__ = {
    invoke: () => Promise.reject("Not in this test."),
    Channel: class {},
    listen: async () => 1,
    unlisten: async () => {},
    __deliver: () => false,
  };
}
