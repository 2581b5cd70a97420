// A URL read into its parts without the platform's URL class, which the engine does not have:
// scheme, user info, host, port, path, query and fragment, nothing re-encoded or normalised.

export interface UrlParts {
  scheme: string;
  userInfo: string;
  host: string;
  port: string;
  path: string;
  query: string;
  fragment: string;
}

export function parseUrl(text: string): UrlParts {
  let rest = text.trim();
  const parts: UrlParts = { scheme: "", userInfo: "", host: "", port: "", path: "", query: "", fragment: "" };
  const hash = rest.indexOf("#");
  if (hash >= 0) {
    parts.fragment = rest.slice(hash + 1);
    rest = rest.slice(0, hash);
  }
  const question = rest.indexOf("?");
  if (question >= 0) {
    parts.query = rest.slice(question + 1);
    rest = rest.slice(0, question);
  }
  const scheme = /^([A-Za-z][A-Za-z0-9+.-]*):\/\//.exec(rest);
  if (scheme) {
    parts.scheme = scheme[1].toLowerCase();
    rest = rest.slice(scheme[0].length);
  } else if (rest.startsWith("/")) {
    parts.path = rest;
    return parts;
  }
  // Without a scheme the text still starts with its host, as people type it ("example.com/a").
  const slash = rest.indexOf("/");
  let authority = slash >= 0 ? rest.slice(0, slash) : rest;
  parts.path = slash >= 0 ? rest.slice(slash) : "";
  const at = authority.lastIndexOf("@");
  if (at >= 0) {
    parts.userInfo = authority.slice(0, at);
    authority = authority.slice(at + 1);
  }
  const bracketed = /^(\[[^\]]*\])(?::(.*))?$/.exec(authority);
  if (bracketed) {
    parts.host = bracketed[1];
    parts.port = bracketed[2] ?? "";
  } else {
    const colon = authority.lastIndexOf(":");
    parts.host = colon >= 0 ? authority.slice(0, colon) : authority;
    parts.port = colon >= 0 ? authority.slice(colon + 1) : "";
  }
  if (parts.path === "" && parts.host !== "") parts.path = "/";
  return parts;
}
