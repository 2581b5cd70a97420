// Collections and environments of runner tests, seeded in the stand-in as the demo user: for the
// window's runner tests and the browser's alike.
import { demoWorkspace } from "../../standin/handlers.mjs";

export const demoOrg = { organizationId: "org-demo", workspaceId: demoWorkspace.id };

/**
 * Creates collection `name` with `requests` ({name, url, preRequest?, postResponse?}, in order)
 * as the demo user; resolves to the collection.
 */
export async function seedCollection(standin, name, requests) {
  const as = (method, request) => standin.as("demo@quelvar.example", method, request);
  const { collection } = await as("CreateCollection", { ...demoOrg, name });
  for (const [sortOrder, { name: requestName, url, preRequest = "", postResponse = "" }] of requests.entries()) {
    const scripts = { preRequest, postResponse, packages: [], snippets: [] };
    await as("SaveRequest", {
      request: {
        name: requestName,
        collectionId: collection.id,
        folderId: "",
        url,
        method: "GET",
        sortOrder,
        protocol: "REQUEST_PROTOCOL_HTTP",
        settingsJson: JSON.stringify({ http: { headers: [], scripts } }),
      },
      client: "web",
    });
  }
  return collection;
}

/** Adds environment `name` (id `id`) with plain variables. */
export function seedEnvironment(standin, id, name, variables) {
  standin.state.environments.push({
    id,
    ...demoOrg,
    groupId: "",
    name,
    variables: Object.entries(variables).map(([key, value]) => ({ environmentId: id, key, value, isSecret: false })),
  });
}
