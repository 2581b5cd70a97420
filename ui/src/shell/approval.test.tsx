// The desktop's approval dialog on the fake bridge: the list from the status at mount, requests
// merged by origin, the pending filter after a change, the answers and a refused answer's notice;
// and the site label.
import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { installFakeBridge, type FakeBridge } from "../host/fake";
import type { AgentStatus, PendingPairing } from "../host/agent";
import { ApprovalDialog } from "./ApprovalDialog";
import { siteLabel } from "./approval";

let bridge: FakeBridge | undefined;
afterEach(() => {
  cleanup();
  bridge?.uninstall();
  bridge = undefined;
});

function status(pending: PendingPairing[]): AgentStatus {
  return { enabled: true, port: 47811, error: null, builtinOrigins: [], extraOrigins: [], pairings: [], pending };
}

async function mounted(pending: PendingPairing[] = []) {
  bridge = installFakeBridge();
  let current = pending;
  bridge.answer("web_agent_status", () => status(current));
  render(<ApprovalDialog />);
  await waitFor(() => expect(bridge!.listenerCount("web-agent:changed")).toBe(1));
  return { setPending: (next: PendingPairing[]) => (current = next), bridge };
}

const dialog = () => screen.queryByRole("alertdialog");
const code = () => screen.getByTestId("approval-code").textContent;

describe("approval dialog", () => {
  it("two requests of one origin show one dialog with the later code; Allow is focused", async () => {
    const { bridge } = await mounted();
    expect(dialog()).toBeNull();
    act(() => bridge.emit("web-agent:pairing-request", { id: "a1", origin: "http://127.0.0.1:8080", code: "1111" }));
    act(() => bridge.emit("web-agent:pairing-request", { id: "a2", origin: "http://127.0.0.1:8080", code: "2222" }));
    await screen.findByRole("alertdialog", { name: "Allow http://127.0.0.1:8080 to send requests from this computer?" });
    expect(screen.getAllByRole("alertdialog").length).toBe(1);
    expect(code()).toBe("2222");
    expect(dialog()!.textContent).toContain(
      "The Quelvar web app at http://127.0.0.1:8080 wants to send requests through Quelvar Desktop. They can reach localhost, your network and VPN, with your cookies and headers as written.",
    );
    expect(dialog()!.textContent).toContain("Allow it only if the web app shows the same code:");
    expect(dialog()!.textContent).toContain("You can remove the site later in Settings | Profile | Web app.");
    expect(document.activeElement?.textContent).toBe("Allow");
  });

  it("a refused answer shows its text as a notice, and the dialog is gone", async () => {
    const { bridge } = await mounted([{ id: "a2", origin: "http://127.0.0.1:8080", code: "2222" }]);
    const expired = "This approval request has expired. Send the request from the web app again.";
    bridge.answer("web_agent_answer_pairing", () => {
      throw expired;
    });
    fireEvent.click(await screen.findByRole("button", { name: "Allow" }));
    expect(bridge.calls.at(-1)).toEqual({ cmd: "web_agent_answer_pairing", args: { id: "a2", approve: true } });
    const notice = await screen.findByRole("alertdialog", { name: expired });
    await waitFor(() => expect(notice.textContent).toContain(expired));
    expect(screen.queryByTestId("approval-code")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "OK" }));
    await waitFor(() => expect(dialog()).toBeNull());
  });

  it("the status at mount, a change keeping only ids still pending, Deny and Escape answering no", async () => {
    const a = { id: "a", origin: "https://app.quelvar.example", code: "1000" };
    const b = { id: "b", origin: "https://staging.quelvar.example", code: "2000" };
    const c = { id: "c", origin: "https://app.quelvar.example", code: "3000" };
    const { bridge, setPending } = await mounted([a]);
    bridge.answer("web_agent_answer_pairing", () => null);
    await screen.findByRole("alertdialog", { name: "Allow app.quelvar.example to send requests from this computer?" });
    act(() => bridge.emit("web-agent:pairing-request", b));
    expect(code()).toBe("1000");
    // The agent dropped a (answered or expired elsewhere); b still waits.
    setPending([b]);
    act(() => bridge.emit("web-agent:changed", null));
    await waitFor(() => expect(code()).toBe("2000"));
    fireEvent.click(screen.getByRole("button", { name: "Deny" }));
    await waitFor(() => expect(dialog()).toBeNull());
    expect(bridge.calls.at(-1)).toEqual({ cmd: "web_agent_answer_pairing", args: { id: "b", approve: false } });
    // A change brings one the page had not heard of.
    setPending([c]);
    act(() => bridge.emit("web-agent:changed", null));
    await waitFor(() => expect(code()).toBe("3000"));
    fireEvent.keyDown(window, { key: "Escape" });
    await waitFor(() => expect(dialog()).toBeNull());
    expect(bridge.calls.at(-1)).toEqual({ cmd: "web_agent_answer_pairing", args: { id: "c", approve: false } });
  });

  it("unmounting stops listening", async () => {
    const { bridge } = await mounted();
    cleanup();
    await waitFor(() => expect(bridge.listenerCount("web-agent:changed") + bridge.listenerCount("web-agent:pairing-request")).toBe(0));
  });
});

describe("site label", () => {
  it.each([
    ["https://app.quelvar.example", "app.quelvar.example"],
    ["https://app.quelvar.example:8443", "https://app.quelvar.example:8443"],
    ["https://app.quelvar.example:443", "https://app.quelvar.example:443"],
    ["https://[::1]", "[::1]"],
    ["https://[::1]:8443", "https://[::1]:8443"],
    ["http://app.quelvar.example", "http://app.quelvar.example"],
    ["http://127.0.0.1:8080", "http://127.0.0.1:8080"],
    ["not an origin", "not an origin"],
  ])("%s → %s", (origin, label) => {
    expect(siteLabel(origin)).toBe(label);
  });
});
