// The sentences of the cookie jar and the redirect follower.

export function tooManyRedirectsText(count: number): string {
  return `Stopped after ${count} redirects.`;
}
