// Whether the page talks to the product's cloud server (always so in a browser page), which
// connects from the internet and so refuses private and local addresses.
import { buildInputs } from "../../server/build";
import { serverBaseUrl, withoutTrailingSlashes } from "../../server/address";

export function isCloudServer(): boolean {
  return serverBaseUrl() === withoutTrailingSlashes(buildInputs.cloudApiUrl);
}
