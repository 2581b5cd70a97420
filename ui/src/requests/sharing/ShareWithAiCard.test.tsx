// The settings card: the texts when off and on, the code while enabling, a failure in its status
// line, the first switch held while enabling runs, and the second switch written at once.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { readShareSettings, writeShareSettings } from "./settings";

const enable = vi.hoisted(() => ({ run: vi.fn<(showCode: (code: string) => void) => Promise<void>>() }));
vi.mock("./share", () => ({ enableSharing: (showCode: (code: string) => void) => enable.run(showCode) }));
const { ShareWithAiCard } = await import("./ShareWithAiCard");

const status = () => screen.getByRole("status").textContent;
const [shareSwitch, includeSwitch] = [() => screen.getAllByRole("switch")[0] as HTMLInputElement, () => screen.getAllByRole("switch")[1] as HTMLInputElement];

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  enable.run.mockReset();
});

describe("share with AI card", () => {
  it("off: the title, description, both switches and how to start", () => {
    render(<ShareWithAiCard />);
    expect(screen.getByRole("heading", { name: "Share with AI (MCP)" })).toBeTruthy();
    expect(screen.getByText("Let Claude or another MCP client build collections, tests and flows from the requests you send.")).toBeTruthy();
    expect(screen.getByLabelText("Share requests I send with the Quelvar agent on this computer")).toBe(shareSwitch());
    expect(includeSwitch().parentElement!.textContent).toBe("Include cookies and tokens (off: they are replaced with {{variables}} before they leave this page)");
    expect(status()).toBe("Off. Run quelvar agent in a terminal on this computer, then add quelvar mcp to your AI tool.");
    expect([...screen.getByRole("status").querySelectorAll("code")].map((c) => c.textContent)).toEqual(["quelvar agent", "quelvar mcp"]);
  });

  it("turning it on: looking, then the code, the switch held on and disabled; then on", async () => {
    let finish: () => void = () => {};
    enable.run.mockImplementation(
      (showCode) =>
        new Promise<void>((resolve) => {
          showCode("1234");
          finish = () => {
            writeShareSettings({ enabled: true, includeSecrets: false });
            resolve();
          };
        }),
    );
    render(<ShareWithAiCard />);
    enable.run.mockImplementationOnce(() => new Promise<void>(() => {}));
    fireEvent.click(shareSwitch());
    expect(status()).toBe("Looking for the Quelvar agent…");
    expect(shareSwitch().checked).toBe(true);
    expect(shareSwitch().disabled).toBe(true);
    cleanup();

    render(<ShareWithAiCard />);
    fireEvent.click(shareSwitch());
    expect(status()).toBe("Approve code 1234 in the terminal running quelvar agent.");
    finish();
    await waitFor(() => expect(shareSwitch().disabled).toBe(false));
    expect(shareSwitch().checked).toBe(true);
    expect(status()).toBe("On. Requests you send are kept by the agent in memory for an hour; nothing goes to the Quelvar server. Ask your AI to use list_captured_requests.");
  });

  it("a failure shows its message and the switch goes back off; turning off writes at once", async () => {
    enable.run.mockRejectedValue(new Error("No Quelvar agent runs on this computer."));
    render(<ShareWithAiCard />);
    fireEvent.click(shareSwitch());
    await waitFor(() => expect(status()).toBe("No Quelvar agent runs on this computer."));
    expect(shareSwitch().checked).toBe(false);
    cleanup();

    writeShareSettings({ enabled: true, includeSecrets: true });
    render(<ShareWithAiCard />);
    expect(shareSwitch().checked).toBe(true);
    expect(includeSwitch().checked).toBe(true);
    fireEvent.click(shareSwitch());
    expect(readShareSettings()).toEqual({ enabled: false, includeSecrets: true });
    fireEvent.click(includeSwitch());
    expect(readShareSettings()).toEqual({ enabled: false, includeSecrets: false });
    expect(enable.run).toHaveBeenCalledTimes(1);
  });
});
