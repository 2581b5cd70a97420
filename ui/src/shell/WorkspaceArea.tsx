// The workspace area: the route problem or the request redirect for Collections, otherwise the
// module's view, loaded lazily, recreated per module and workspace, inside an error boundary.
import { Component, Suspense, type ReactNode } from "react";
import { moduleById } from "./modules";
import { useRouteState, type RouteProblem } from "./routeState";
import { openMyCollections } from "./routeSync";
import { useShellStore } from "./store";
import { texts } from "./strings";
import { workspaceViews } from "./views";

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

export function ProblemCard({ problem }: { problem: RouteProblem }) {
  const { title, description } = texts.problems[problem];
  return (
    <section className="problem-card" data-problem={problem}>
      <p className="problem-label">{problem === "no-access" ? texts.problems.noAccessLabel : texts.problems.notFoundLabel}</p>
      <h2>{title}</h2>
      <p>{description}</p>
      <button type="button" className="primary" onClick={openMyCollections}>
        {texts.problems.action}
      </button>
    </section>
  );
}

export function WorkspaceArea() {
  const moduleId = useShellStore((s) => s.activeModuleId);
  const workspaceId = useShellStore((s) => s.activeWorkspaceId);
  const problem = useRouteState((s) => s.problem);
  const redirecting = useRouteState((s) => s.redirectRequestId !== null);
  const module = moduleById(moduleId) ?? moduleById("home")!;

  if (module.id === "collections" && redirecting) {
    return <p className="workspace-loading">{texts.openingRequest}</p>;
  }
  if (module.id === "collections" && problem) return <ProblemCard problem={problem} />;

  const View = workspaceViews[module.id];
  return (
    <WorkspaceBoundary key={`${module.id}:${workspaceId}`}>
      {(attempt) => (
        <Suspense fallback={<p className="workspace-loading">{texts.loadingWorkspace}</p>}>
          <View key={attempt} module={module} workspaceId={workspaceId} />
        </Suspense>
      )}
    </WorkspaceBoundary>
  );
}
