// Whether a model server address is on this computer (http or https to localhost, ::1 or an IPv4
// address in 127.0.0.0/8), and the endpoint addresses below it.

const loopbackIpv4 = /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/;

export function isLocalAddress(address: string): boolean {
  let url: URL;
  try {
    url = new URL(address.trim());
  } catch {
    return false;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return false;
  const host = url.hostname.replace(/^\[(.*)\]$/, "$1");
  // The URL reader writes every IPv4 form as four decimal parts ("127.1" becomes "127.0.0.1"),
  // so a name such as "127.example.net" stays a name and is not taken for this computer.
  return host === "localhost" || host === "::1" || loopbackIpv4.test(host);
}

/** "models" or "chat/completions" below a base address. */
export function endpointUrl(base: string, name: string): string {
  return `${base.trim().replace(/\/+$/, "")}/${name}`;
}
