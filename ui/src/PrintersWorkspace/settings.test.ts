// The stored workspace settings: defaults and clamps when they are read, the interval labels, and
// the store writing every change back.
import { beforeEach, describe, expect, it } from "vitest";
import { intervalLabel, intervalOptions, parseSettings, reloadPrinterSettings, settingsKey, usePrinterSettings } from "./settings";

describe("parseSettings", () => {
  it.each([
    ['{"refreshIntervalMs":50}', 500, "500 ms"],
    ['{"refreshIntervalMs":500000}', 120_000, "2 min"],
    ['{"refreshIntervalMs":1000}', 1_000, "1 sec"],
    ['{"refreshIntervalMs":1500}', 1_500, "1.5 sec"],
    ['{"refreshIntervalMs":"5000"}', 10_000, "10 sec"],
    ["{bad", 10_000, "10 sec"],
    [null, 10_000, "10 sec"],
    ["[1,2]", 10_000, "10 sec"],
  ])("%j gives %s ms (%s) with both switches on", (stored, ms, label) => {
    const settings = parseSettings(stored);
    expect(settings.refreshIntervalMs).toBe(ms);
    expect(intervalLabel(settings.refreshIntervalMs)).toBe(label);
    expect([settings.autoRefreshEnabled, settings.liveStreamEnabled]).toEqual([true, true]);
  });

  it("keeps readable switches and each printer's SSH settings over their defaults", () => {
    const settings = parseSettings(
      JSON.stringify({
        autoRefreshEnabled: false,
        liveStreamEnabled: "no",
        sshConnections: {
          p1: { enabled: true, host: "pi.local", port: 70000, authMode: "password", keyReference: "vault/printer" },
          p2: { port: 2222.4, authMode: "kerberos", username: 5 },
          p3: "junk",
        },
      }),
    );
    expect([settings.autoRefreshEnabled, settings.liveStreamEnabled]).toEqual([false, true]);
    expect(settings.sshConnections.p1).toEqual({
      enabled: true,
      host: "pi.local",
      port: 65535,
      username: "pi",
      authMode: "password",
      keyReference: "vault/printer",
      gcodePath: "~/printer_data/gcodes",
      klipperConfigPath: "~/printer_data/config/printer.cfg",
    });
    expect([settings.sshConnections.p2.port, settings.sshConnections.p2.authMode, settings.sshConnections.p2.username]).toEqual([2222, "private_key", "pi"]);
    expect(settings.sshConnections.p3.enabled).toBe(false);
  });
});

describe("interval labels and choices", () => {
  it.each([
    [500, "500 ms"],
    [1_000, "1 sec"],
    [3_000, "3 sec"],
    [15_000, "15 sec"],
    [30_000, "30 sec"],
    [60_000, "1 min"],
    [90_000, "1.5 min"],
    [120_000, "2 min"],
    [750, "750 ms"],
  ])("%s ms reads %s", (ms, label) => expect(intervalLabel(ms)).toBe(label));

  it("offer the nine choices, with a stored value that is not one among them in order", () => {
    expect(intervalOptions(10_000).map(intervalLabel)).toEqual(["500 ms", "1 sec", "3 sec", "5 sec", "10 sec", "15 sec", "30 sec", "1 min", "2 min"]);
    expect(intervalOptions(1_500)).toContain(1_500);
    expect(intervalOptions(1_500).indexOf(1_500)).toBe(2);
  });
});

describe("the settings store", () => {
  beforeEach(() => {
    localStorage.clear();
    reloadPrinterSettings();
  });

  it("saves each change, clamped, and keeps only a secret's reference for SSH", () => {
    const store = usePrinterSettings.getState();
    store.setRefreshInterval(50);
    store.setLiveStream(false);
    store.setSsh("p1", { host: "pi.local", keyReference: "printer-key" });
    const saved = JSON.parse(localStorage.getItem(settingsKey)!);
    expect(saved.refreshIntervalMs).toBe(500);
    expect(saved.liveStreamEnabled).toBe(false);
    expect(saved.sshConnections.p1).toMatchObject({ host: "pi.local", keyReference: "printer-key", port: 22, username: "pi" });
    expect(Object.keys(saved.sshConnections.p1).sort()).toEqual(["authMode", "enabled", "gcodePath", "host", "keyReference", "klipperConfigPath", "port", "username"]);
    localStorage.setItem(settingsKey, '{"refreshIntervalMs":3000}');
    reloadPrinterSettings();
    expect([usePrinterSettings.getState().refreshIntervalMs, usePrinterSettings.getState().liveStreamEnabled]).toEqual([3000, true]);
  });
});
