// Whether a URL points at this computer, the local network or a VPN, judged on the host name as
// the URL parser gives it: such targets cannot be reached from the product's server.

const privateSuffixes = [".local", ".internal", ".lan", ".home.arpa"];

function ipv4(host: string): number[] | undefined {
  const parts = host.split(".");
  if (parts.length !== 4 || !parts.every((p) => /^\d{1,3}$/.test(p))) return undefined;
  const numbers = parts.map(Number);
  return numbers.every((n) => n <= 255) ? numbers : undefined;
}

function privateIpv4([a, b]: number[]): boolean {
  return (
    a === 127 ||
    a === 10 ||
    a === 0 ||
    (a === 172 && b >= 16 && b <= 31) ||
    (a === 192 && b === 168) ||
    (a === 169 && b === 254) ||
    (a === 100 && b >= 64 && b <= 127)
  );
}

function mappedIpv4(host: string): number[] | undefined {
  const match = /^::ffff:([0-9a-f]{1,4}):([0-9a-f]{1,4})$/.exec(host);
  if (!match) return undefined;
  const high = parseInt(match[1], 16);
  const low = parseInt(match[2], 16);
  return [high >> 8, high & 0xff, low >> 8, low & 0xff];
}

export function isPrivateHost(name: string): boolean {
  let host = name.trim().toLowerCase();
  if (host.startsWith("[") && host.endsWith("]")) host = host.slice(1, -1);
  if (host === "") return false;
  if (host === "localhost" || host.endsWith(".localhost")) return true;
  if (privateSuffixes.some((suffix) => host.endsWith(suffix))) return true;
  const v4 = ipv4(host) ?? mappedIpv4(host);
  if (v4) return privateIpv4(v4);
  if (host === "::1" || host === "::") return true;
  return /^f[cd][0-9a-f]{1,2}:/.test(host) || /^fe[89ab][0-9a-f]?:/.test(host);
}

export function isPrivateUrl(url: string): boolean {
  let parsed: URL;
  try {
    parsed = new URL(url.trim());
  } catch {
    return false;
  }
  return isPrivateHost(parsed.hostname);
}
