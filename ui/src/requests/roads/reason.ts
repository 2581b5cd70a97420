// The reason phrase of a status line: what follows its leading code ("200 OK" gives "OK"); a line
// with only the code gives "", one without a code stays as it is.

export function reasonPhrase(status: string): string {
  return status.replace(/^\d+[ \t]*/, "");
}
