// The page's pairing dialog: texts per kind of agent, the labelled code, Cancel and Escape
// settling `cancelled`, closing twice, and the display the page installs for the client.
import { afterEach, describe, expect, it } from "vitest";
import { fireEvent, screen, waitFor } from "@testing-library/react";
import { pageEnvironment, usePairingDisplay, hiddenPairing } from "./environment";
import { installPairingDisplay, showPairingDialog } from "./PairingDialog";
import { pairingDialog } from "./strings";

afterEach(() => usePairingDisplay(hiddenPairing));

async function settled(promise: Promise<void>): Promise<boolean> {
  let done = false;
  void promise.then(() => (done = true));
  await new Promise((resolve) => setTimeout(resolve, 0));
  return done;
}

describe("pairing dialog", () => {
  it.each([
    ["desktop", "Allow this web app in Quelvar Desktop", "Choose Allow there if it shows this code:"],
    ["cli", "Allow this web app in the Quelvar agent", 'Answer y there if it shows this code (or run "quelvar agent approve" with it):'],
  ] as const)("%s: title, text and the labelled code; Cancel settles and closes", async (kind, title, ending) => {
    const handle = showPairingDialog("4821", kind);
    const dialog = await screen.findByRole("dialog", { name: title });
    expect(dialog.textContent).toContain(pairingDialog[kind].text);
    expect(pairingDialog[kind].text.endsWith(ending)).toBe(true);
    expect(screen.getByLabelText("Approval code").textContent).toBe("4821");
    expect(document.activeElement?.textContent).toBe("Cancel");
    expect(handle.code).toBe("4821");
    expect(await settled(handle.cancelled)).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(await settled(handle.cancelled)).toBe(true);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    handle.close();
  });

  it("Escape is Cancel; close() twice is safe and does not cancel", async () => {
    const escaped = showPairingDialog("1111", "desktop");
    await screen.findByRole("dialog");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(await settled(escaped.cancelled)).toBe(true);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());

    const closed = showPairingDialog("2222", "desktop");
    await screen.findByRole("dialog");
    closed.close();
    closed.close();
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(document.querySelectorAll(".pairing-root").length).toBe(0);
    expect(await settled(closed.cancelled)).toBe(false);
  });

  it("the page's environment shows nothing until the dialog is installed", async () => {
    const hidden = pageEnvironment().showPairing("3333", "desktop");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(screen.queryByRole("dialog")).toBeNull();
    hidden.close();
    installPairingDisplay();
    const shown = pageEnvironment().showPairing("3333", "cli");
    await screen.findByRole("dialog", { name: pairingDialog.cli.title });
    shown.close();
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });
});
