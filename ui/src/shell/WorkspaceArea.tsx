// The workspace area: the active module's view, loaded lazily behind the module's own gate (which
// may show what its address asks for instead), recreated per module and workspace, inside an
// error boundary.
import { Component, Suspense, type ReactNode } from "react";
import { homeModule, moduleById } from "./modules";
import { gateOf } from "./routeSync";
import { useShellStore } from "./store";
import { texts } from "./strings";

interface BoundaryState {
  error: Error | null;
  attempt: number;
}

export class WorkspaceBoundary extends Component<{ children: (attempt: number) => ReactNode }, BoundaryState> {
  state: BoundaryState = { error: null, attempt: 0 };

  static getDerivedStateFromError(error: unknown): Partial<BoundaryState> {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  render() {
    const { error, attempt } = this.state;
    if (error) {
      return (
        <section className="boundary" role="alert">
          <h2>{texts.boundaryTitle}</h2>
          <p className="boundary-message">{error.message}</p>
          <button type="button" onClick={() => this.setState({ error: null, attempt: attempt + 1 })}>
            {texts.tryAgain}
          </button>
        </section>
      );
    }
    return this.props.children(attempt);
  }
}

export function WorkspaceArea() {
  const moduleId = useShellStore((s) => s.activeModuleId);
  const workspaceId = useShellStore((s) => s.activeWorkspaceId);
  const module = moduleById(moduleId) ?? homeModule();
  const View = module.view;
  const Gate = gateOf(module);
  return (
    <WorkspaceBoundary key={`${module.id}:${workspaceId}`}>
      {(attempt) => (
        <Suspense fallback={<p className="workspace-loading">{texts.loadingWorkspace}</p>}>
          <Gate>
            <View key={attempt} module={module} workspaceId={workspaceId} />
          </Gate>
        </Suspense>
      )}
    </WorkspaceBoundary>
  );
}
