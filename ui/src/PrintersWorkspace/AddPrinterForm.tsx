// "Adding a printer": preset, machine and URL; the server probes the URL, then saves the printer
// with the probe's addresses and first snapshot. A failed call keeps what the user typed.
import { useState, type FormEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { userTextOf } from "../server";
import { defaultAddForm, printerToCreate, withKind, withPreset, type AddForm } from "./addForm";
import { Select, Text } from "./fields";
import { bedShapes, customPresetId, machineKinds, originModes, presetDisplayName, printerState, stateLabel, yDirections } from "./machines";
import { showMessage } from "./messages";
import { printersClient, putPrinter, usePresets } from "./queries";
import type { PrinterScope } from "./scope";
import { texts } from "./strings";

const t = texts.add;

export function AddPrinterForm({ scope }: { scope: PrinterScope | null }) {
  const queryClient = useQueryClient();
  const presets = usePresets(scope);
  const [form, setForm] = useState<AddForm>(defaultAddForm);
  const [busy, setBusy] = useState(false);
  const field = (key: keyof AddForm) => (value: string) => setForm((f) => ({ ...f, [key]: value }));

  const pickPreset = (id: string) => {
    const preset = presets.find((p) => p.id === id);
    setForm((f) => (preset ? withPreset(f, preset) : { ...f, presetId: customPresetId }));
  };

  async function save(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    if (scope === null) {
      showMessage(texts.actionNeedsWorkspace, "error");
      return;
    }
    const url = form.url.trim();
    if (url === "") {
      showMessage(t.blankUrl, "error");
      return;
    }
    setBusy(true);
    showMessage(t.connecting);
    try {
      const probe = await printersClient().probeMoonraker({ ...scope, baseUrl: url });
      const { printer } = await printersClient().createPrinter({ ...scope, printer: printerToCreate(form, probe) });
      if (printer) putPrinter(queryClient, scope, printer);
      const state = printer ? printerState(printer) : printerState({ runtime: probe.runtime, connections: [] });
      showMessage(t.saved(stateLabel(state)), "success");
      setForm(defaultAddForm());
    } catch (error) {
      showMessage(userTextOf(error, texts.serverFallback), "error");
    } finally {
      setBusy(false);
    }
  }

  const presetOptions = [...presets.map((p) => ({ value: p.id, label: presetDisplayName(p) })), { value: customPresetId, label: t.customPreset }];
  return (
    <form className="printers-add" onSubmit={(e) => void save(e)} aria-labelledby="printers-add-heading">
      <h2 id="printers-add-heading">{t.heading}</h2>
      <div className="printers-add-grid">
        <Select label={t.preset} value={form.presetId} options={presetOptions} onChange={pickPreset} />
        <Text label={t.name} value={form.name} onChange={field("name")} placeholder={t.namePlaceholder} />
        <Text label={t.manufacturer} value={form.manufacturer} onChange={field("manufacturer")} />
        <Text label={t.model} value={form.model} onChange={field("model")} />
        <Select label={t.machineKind} value={form.machineKind} options={machineKinds} onChange={(kind) => setForm((f) => withKind(f, kind))} />
        <Text label={t.nozzle} value={form.nozzle} onChange={field("nozzle")} inputMode="decimal" />
        <Text label={t.buildX} value={form.buildX} onChange={field("buildX")} inputMode="decimal" />
        <Text label={t.buildY} value={form.buildY} onChange={field("buildY")} inputMode="decimal" />
        <Text label={t.buildZ} value={form.buildZ} onChange={field("buildZ")} inputMode="decimal" />
        <Select label={t.bedShape} value={form.bedShape} options={bedShapes} onChange={field("bedShape")} />
        <Select label={t.originMode} value={form.originMode} options={originModes} onChange={field("originMode")} />
        <Select label={t.positiveYDirection} value={form.positiveYDirection} options={yDirections} onChange={field("positiveYDirection")} />
        <Text label={t.url} value={form.url} onChange={field("url")} placeholder={t.urlPlaceholder} inputMode="url" wide />
      </div>
      <button type="submit" className="primary" disabled={busy}>
        {t.save}
      </button>
    </form>
  );
}
