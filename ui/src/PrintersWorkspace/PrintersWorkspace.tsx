// The Printers workspace: section navigation, the fleet and add form, the dashboard, the viewer's
// place, the AI Design Lab and settings, an inspector for the selected printer and one status line.
import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { userTextOf } from "../server";
import { ask } from "../shell/ask";
import { ModuleIcon } from "../shell/ModuleIcon";
import { useShellSession } from "../shell/session";
import { AddPrinterForm } from "./AddPrinterForm";
import { Dashboard } from "./Dashboard";
import { DesignLab } from "./DesignLab";
import { formatBuildVolume } from "./format";
import { needsPrinter, sectionIcons, sections, startsMini, type Section } from "./layout";
import { useLiveStream } from "./liveStream";
import { machineGeometry } from "./machines";
import { showMessage, usePrinterMessage } from "./messages";
import { PrinterList, StateChip, type FleetState } from "./PrinterList";
import { printersClient, removePrinter, usePrinters } from "./queries";
import { useRefresh } from "./refresh";
import { runtimeOf } from "./runtime";
import { printerScope, type PrinterScope } from "./scope";
import { SettingsPanel } from "./SettingsPanel";
import { usePrinterSettings } from "./settings";
import { texts } from "./strings";
import type { Printer } from "../gen/movrane/printers/v1/printers_pb.js";
import { previewKey } from "./preview/cache";
import { dropPreview, usePreviewSources } from "./preview/store";
import { Viewer } from "./preview/Viewer";
import "./printers.css";

function StatusLine() {
  const message = usePrinterMessage((s) => s.message);
  return (
    <p className="printers-message" role="status" data-tone={message?.tone ?? "info"}>
      {message?.text ?? ""}
    </p>
  );
}

function StreamChip({ printerSelected, connected }: { printerSelected: boolean; connected: boolean }) {
  const enabled = usePrinterSettings((s) => s.liveStreamEnabled);
  const [state, text] = !enabled
    ? ["off", texts.stream.off]
    : connected
      ? ["live", texts.stream.connected]
      : printerSelected
        ? ["connecting", texts.stream.connecting]
        : ["polling", texts.stream.polling];
  return (
    <span className="printers-stream" data-stream={state}>
      {text}
    </span>
  );
}

function Inspector({ scope, printer, onDropped }: { scope: PrinterScope | null; printer: Printer; onDropped(): void }) {
  const queryClient = useQueryClient();
  const geometry = machineGeometry(printer);
  const runtime = runtimeOf(printer);
  const ssh = printer.connections.find((c) => c.kind === "ssh");

  async function drop() {
    if (scope === null) return showMessage(texts.actionNeedsWorkspace, "error");
    const confirmed = await ask(texts.archive.question(printer.name), {
      description: texts.archive.description,
      confirmLabel: texts.archive.confirm,
      danger: true,
    });
    if (!confirmed) return;
    try {
      await printersClient().archivePrinter({ ...scope, id: printer.id });
      removePrinter(queryClient, scope, printer.id);
      dropPreview(previewKey(scope.organizationId, scope.workspaceId, printer.id));
      onDropped();
      showMessage(texts.archive.done(printer.name), "success");
    } catch (error) {
      showMessage(userTextOf(error, texts.serverFallback), "error");
    }
  }

  return (
    <div className="printers-inspector-body">
      <h2>{printer.name}</h2>
      <StateChip printer={printer} />
      <dl>
        <dt>{texts.dashboard.machine}</dt>
        <dd>{`${printer.manufacturer} ${printer.model}`.trim() || texts.dash}</dd>
        <dt>{texts.dashboard.buildVolume}</dt>
        <dd>{formatBuildVolume(geometry.buildVolumeXMm, geometry.buildVolumeYMm, geometry.buildVolumeZMm)}</dd>
        <dt>{texts.add.url}</dt>
        <dd className="printers-url">{printer.baseUrl || texts.dash}</dd>
        <dt>{texts.dashboard.file}</dt>
        <dd>{runtime.fileName || texts.dashboard.noFile}</dd>
        {ssh && (
          <>
            <dt>{texts.settings.sshHeading}</dt>
            <dd>{ssh.lastState || texts.dash}</dd>
          </>
        )}
      </dl>
      <button type="button" className="danger" onClick={() => void drop()}>
        {texts.archive.action(printer.name)}
      </button>
    </div>
  );
}

function useFleet(scope: PrinterScope | null): FleetState {
  const query = usePrinters(scope);
  return { printers: query.data ?? [], loading: query.isPending, error: query.error, ready: scope !== null };
}

export default function PrintersWorkspace({ workspaceId }: { workspaceId: string }) {
  const session = useShellSession();
  const scope = printerScope(session?.organizationId ?? "", workspaceId);
  const fleet = useFleet(scope);
  const [section, setSection] = useState<Section>("printers");
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [navMini, setNavMini] = useState(() => startsMini(window.innerWidth, window.innerHeight));
  const [inspectorMini, setInspectorMini] = useState(() => startsMini(window.innerWidth, window.innerHeight));
  const selected = fleet.printers.find((p) => p.id === selectedId) ?? null;
  const connected = useLiveStream(scope, selected?.id ?? null);
  const refresh = useRefresh(scope, selected, connected);
  const previewSources = usePreviewSources(scope && selected ? previewKey(scope.organizationId, scope.workspaceId, selected.id) : null);

  const select = (id: string) => {
    setSelectedId(id);
    if (!needsPrinter.has(section)) setSection("dashboard");
  };
  const list = <PrinterList fleet={fleet} selectedId={selected?.id ?? null} onSelect={select} />;

  let content;
  if (section === "printers") {
    content = (
      <>
        {list}
        <AddPrinterForm scope={scope} />
      </>
    );
  } else if (needsPrinter.has(section) && selected === null) {
    content = (
      <>
        <p className="printers-muted">{texts.selectPrinter}</p>
        {list}
      </>
    );
  } else if (section === "dashboard" && selected) {
    content = <Dashboard printer={selected} />;
  } else if (section === "viewer" && selected) {
    content = <Viewer scope={scope} printer={selected} />;
  } else if (section === "designLab") {
    content = <DesignLab printer={selected} previewSources={previewSources} />;
  } else {
    content = <SettingsPanel scope={scope} printer={selected} />;
  }

  return (
    <div className="printers" data-nav={navMini ? "mini" : "full"} data-inspector={inspectorMini ? "mini" : "full"}>
      <header className="printers-toolbar">
        <h1>{texts.title}</h1>
        <StreamChip printerSelected={selected !== null} connected={connected} />
        <button type="button" onClick={() => void refresh()}>
          {texts.refresh}
        </button>
        <StatusLine />
      </header>
      <nav className="printers-nav" aria-label={texts.navigation}>
        <button type="button" className="printers-panel-toggle" onClick={() => setNavMini((m) => !m)}>
          {navMini ? texts.fullPanel : texts.miniPanel}
        </button>
        <ul>
          {sections.map((id) => (
            <li key={id}>
              <button type="button" data-section={id} aria-current={section === id ? "page" : undefined} title={texts.sections[id]} onClick={() => setSection(id)}>
                <ModuleIcon icon={sectionIcons[id]} size={18} />
                <span className="printers-nav-label">{texts.sections[id]}</span>
              </button>
            </li>
          ))}
        </ul>
        <ul className="printers-entries" title={texts.entriesNote}>
          {texts.entries.map((entry) => (
            <li key={entry}>
              <button type="button" disabled aria-disabled="true">
                <span className="printers-nav-label">{entry}</span>
              </button>
            </li>
          ))}
        </ul>
      </nav>
      <main className="printers-main" data-section={section}>
        {content}
      </main>
      <aside className="printers-inspector" aria-label={texts.inspector}>
        <button type="button" className="printers-panel-toggle" onClick={() => setInspectorMini((m) => !m)}>
          {inspectorMini ? texts.fullPanel : texts.miniPanel}
        </button>
        {selected && !inspectorMini && <Inspector scope={scope} printer={selected} onDropped={() => setSelectedId(null)} />}
        {selected && inspectorMini && <StateChip printer={selected} />}
      </aside>
    </div>
  );
}
