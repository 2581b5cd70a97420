// For the runner dialog's window tests: collections seeded in the stand-in with their scripts and
// an environment, the program signed in on Collections, the dialog opened on a collection, and its
// fields set as a user's typing does.
import { demoWorkspace } from "../../standin/handlers.mjs";
import { Harness } from "./harness.mjs";
import { signInWindow } from "./session.mjs";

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

/** Sets a field's value as typing does (React sees the event), then sends `event`. */
export function setField(H, selector, value, event = "input") {
  return H.run(
    `const field = document.querySelector(args[0]);
     const set = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), "value").set;
     set.call(field, args[1]);
     field.dispatchEvent(new Event(args[2], { bubbles: true }));
     return true;`,
    selector,
    value,
    event,
  );
}

/** Selects the collection in the tree and opens its runner dialog with environment `environmentId`. */
export async function openRunner(H, collectionId, environmentId) {
  await H.click(`.tree-row[data-node-id="${collectionId}"] .tree-label`);
  await H.driver.waitFor(`return document.querySelector(".directory-area button.primary") !== null;`);
  await H.click(".directory-area button.primary");
  await chooseEnvironment(H, environmentId);
}

/** Picks the environment in the open dialog, once its list has it. */
export async function chooseEnvironment(H, environmentId) {
  await H.driver.waitFor(`return document.querySelector('.runner-dialog select option[value="${environmentId}"]') !== null;`);
  await setField(H, ".runner-dialog select", environmentId, "change");
}

/** Starts the program signed in to the stand-in on the Collections page, once its tree has loaded. */
export async function startInCollections(standin) {
  const H = await Harness.start();
  await signInWindow(H, standin.apiUrl, "/collections");
  await H.driver.waitFor(`return document.querySelector(".collections[data-loaded=true]") !== null;`);
  return H;
}
