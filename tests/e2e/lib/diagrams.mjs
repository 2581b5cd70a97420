// The Diagrams workspace in the real window: a fresh stand-in, and the program pointed at it,
// signed in as the demo user, on the demo workspace's diagrams.
import { startStandin } from "../../standin/standin.mjs";
import { demoWorkspace } from "../../standin/handlers.mjs";
import { Harness } from "./harness.mjs";
import { sessionRecord } from "./session.mjs";
import { waitForWindow } from "./x11.mjs";

export async function openDiagramsWindow() {
  const standin = await startStandin();
  standin.state.tokens.add("tok");
  const H = await Harness.start();
  await waitForWindow();
  await H.run(
    `localStorage.setItem("quelvar.desktop.serverUrl", args[0]);
     localStorage.setItem("movrane.authSession", args[1]);
     localStorage.setItem("movrane.activeWorkspaceId", args[2]);
     history.replaceState(null, "", "/diagrams");
     location.reload();
     return true;`,
    standin.apiUrl,
    sessionRecord(),
    demoWorkspace.id,
  );
  await H.driver.waitFor(`return document.querySelector('.diagrams[data-workspace="${demoWorkspace.id}"]') !== null;`);
  return { H, standin };
}
