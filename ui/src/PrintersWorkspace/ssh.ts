// The SSH settings' rules: reading the host field, the endpoint sent to the server, the port check
// and the text of a saved endpoint. Pure.
import type { SshProbe } from "../gen/movrane/printers/v1/printers_pb.js";
import { texts } from "./strings";

export interface SshHost {
  host: string;
  /** The port written in the host field; null when it names none. */
  port: number | null;
}

function hostOfUrl(text: string): string {
  try {
    return new URL(text.trim()).hostname;
  } catch {
    return "";
  }
}

function portOf(text: string): number {
  return /^\d+$/.test(text) ? Number(text) : Number.NaN;
}

/**
 * A host, "host:port", either behind "ssh://" or "tcp://", or any other URL; an empty field means
 * the Moonraker URL's host. A port that is not a number reads as NaN, so the port check refuses it.
 */
export function parseSshHost(text: string, moonrakerUrl: string): SshHost {
  let rest = text.trim();
  const plain = /^(ssh|tcp):\/\//i.exec(rest);
  if (plain) rest = rest.slice(plain[0].length);
  else if (/^[a-z][a-z0-9+.-]*:\/\//i.test(rest)) {
    try {
      const url = new URL(rest);
      return { host: url.hostname !== "" ? url.hostname : hostOfUrl(moonrakerUrl), port: url.port !== "" ? Number(url.port) : null };
    } catch {
      // Not a URL after all: read as host and port below.
    }
  }
  rest = rest.split(/[/?#]/, 1)[0];
  if (rest === "") return { host: hostOfUrl(moonrakerUrl), port: null };
  const bracketed = /^(\[[^\]]*\])(?::(.*))?$/.exec(rest);
  if (bracketed) return { host: bracketed[1], port: bracketed[2] === undefined ? null : portOf(bracketed[2]) };
  const colons = rest.split(":").length - 1;
  // A bare IPv6 address has several colons and no port.
  if (colons !== 1) return { host: colons > 1 ? `[${rest}]` : rest, port: null };
  const [host, port] = rest.split(":");
  return { host: host !== "" ? host : hostOfUrl(moonrakerUrl), port: portOf(port) };
}

export function isValidPort(port: number): boolean {
  return Number.isInteger(port) && port >= 1 && port <= 65535;
}

/** "tcp://" + host + ":" + port, as the server takes it. */
export function sshEndpoint(host: string, port: number): string {
  return `tcp://${host}:${port}`;
}

/** "SSH endpoint saved: ssh_ready (SSH-2.0-…)." — each part only when the probe has it. */
export function sshSavedText(probe: Pick<SshProbe, "state" | "error" | "serverBanner"> | undefined): string {
  let text = texts.settings.saved;
  if (probe?.state) text += `: ${probe.state}`;
  if (probe?.serverBanner) text += ` (${probe.serverBanner})`;
  else if (probe?.error) text += `: ${probe.error}`;
  return `${text}.`;
}
