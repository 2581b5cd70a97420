// Whether a model server address is on this computer: http or https to localhost, ::1 or an IPv4
// address in 127.0.0.0/8.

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
  // The URL reader writes every IPv4 form as four decimal parts, so "127.evil.example" stays a name.
  return host === "localhost" || host === "::1" || loopbackIpv4.test(host);
}
