// For the runner dialog's window tests: the seeding of lib/runs.mjs, the program signed in on
// Collections, the dialog opened on a collection, and its fields set as a user's typing does.
import { Harness } from "./harness.mjs";
import { signInWindow } from "./session.mjs";

export { demoOrg, seedCollection, seedEnvironment } from "./runs.mjs";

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
